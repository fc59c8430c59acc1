/*
 * Turns a dispatch-style call into a direct call of a function table slot. The arguments are
 * checked against the member's description, then converted or passed by reference, and handed as
 * parallel arrays of types and pointers to DispCallFunc. Those pointers lead into local storage or
 * the caller's own arguments, so both must stay in place until the call returns. Afterwards the
 * member's [retval] value moves to the caller, or its failure code is put in the exception record.
 */
#include "TableInvoke.h"

#include <cstring>
#include <vector>

namespace com {

namespace {

// Clears the converted arguments when the call is over.
struct ConvertedArguments {
    explicit ConvertedArguments(size_t count) : values(count) {
        for (VARIANT& v : values)
            VariantInit(&v);
    }
    ~ConvertedArguments() {
        for (VARIANT& v : values)
            VariantClear(&v);
    }
    std::vector<VARIANT> values;
};

}  // namespace

HRESULT InvokeThroughTable(void* instance, const FuncData& func, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) {
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    // The caller does not pass the [retval] parameter: a member with two inputs and a [retval]
    // expects two arguments.
    UINT expected = 0;
    for (const ParamData& param : func.params)
        if (!(param.flags & PARAMFLAG_FRETVAL)) ++expected;
    if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;
    if (expected > 0 && !params->rgvarg) return E_INVALIDARG;

    const size_t count = func.params.size();
    // Sized once and never grown, since values keeps pointers to its elements.
    ConvertedArguments converted(count);
    VARIANT retval;
    VariantInit(&retval);
    std::vector<VARTYPE> types(count);
    std::vector<VARIANTARG*> values(count);
    UINT argument = 0;  // positional index of the next dispatch argument
    for (size_t p = 0; p < count; ++p) {
        const ParamData& param = func.params[p];
        VARIANT& slot = converted.values[p];
        if (param.flags & PARAMFLAG_FRETVAL) {
            if (param.type.size() != 2 || param.type[0] != VT_PTR) return DISP_E_BADVARTYPE;
            retval.vt = param.type[1];
            slot.vt = static_cast<VARTYPE>(VT_BYREF | param.type[1]);
            // The member writes its result straight into retval's value union through this
            // address; retval.vt, set above, already names the type. The slot is only a reference,
            // so clearing it later does not free the result.
            slot.byref = &retval.llVal;
            types[p] = slot.vt;
            values[p] = &slot;
            continue;
        }
        // Dispatch arguments come last one first.
        const UINT position = params->cArgs - 1 - argument++;
        VARIANTARG& given = params->rgvarg[position];
        if (param.type.size() == 1) {
            if (param.type[0] == VT_VARIANT) return DISP_E_BADVARTYPE;
            if (FAILED(VariantChangeType(&slot, &given, 0, param.type[0]))) {
                if (argError) *argError = position;
                return DISP_E_TYPEMISMATCH;
            }
            types[p] = param.type[0];
            values[p] = &slot;
        } else {
            // An [out] or [in, out] pointer: the caller passes a reference.
            const VARTYPE wanted = static_cast<VARTYPE>(VT_BYREF | param.type[1]);
            if (param.type.size() != 2 || given.vt != wanted) {
                if (argError) *argError = position;
                return DISP_E_TYPEMISMATCH;
            }
            types[p] = wanted;
            values[p] = &given;
        }
    }

    const VARTYPE resultType = func.result.size() == 1 ? func.result[0] : static_cast<VARTYPE>(VT_EMPTY);
    // Checked before the call, so a member with another result type is refused without having run.
    if (resultType != VT_HRESULT && resultType != VT_VOID) return DISP_E_BADVARTYPE;
    VARIANT returned;
    VariantInit(&returned);
    HRESULT hr = DispCallFunc(instance, static_cast<ULONG_PTR>(func.vtableOffset), CC_STDCALL, resultType,
                              static_cast<UINT>(count), types.data(), values.data(), &returned);
    if (FAILED(hr)) return hr;
    // Up to here hr told whether the call was made; from here it is the member's own result.
    if (resultType == VT_HRESULT) hr = returned.scode;
    if (FAILED(hr)) {
        VariantClear(&retval);
        if (exception) {
            std::memset(exception, 0, sizeof(*exception));
            exception->scode = hr;
        }
        return DISP_E_EXCEPTION;
    }
    // The plain copy hands over ownership of any string or interface, so retval must not be
    // cleared in this branch. Without a [retval] parameter, result becomes empty.
    if (result) {
        VariantClear(result);
        *result = retval;
    } else {
        VariantClear(&retval);
    }
    return hr;
}

}  // namespace com
