#pragma once
// Calls a member of an interface through its function table with the
// arguments of a dispatch call, converted to the member's parameter types.
#include "TypeLibData.h"

namespace com {

HRESULT InvokeThroughTable(void* instance, const FuncData& func, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError);

}  // namespace com
