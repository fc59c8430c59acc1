#pragma once
// A method of a dispatch object called by name with text arguments: the
// name found with GetIDsOfNames, the method's parameters read from the
// object's type information, each text converted to its parameter's type
// (VariantChangeType), the out value (the [retval] parameter) handed back as
// text.
//
// Threads: the object's apartment thread.
#include <string>
#include <vector>

#include <ole2.h>

namespace embed {

struct MethodResult {
    int code = 0;          // QUILLET_OK, QUILLET_FALSE or a QUILLET_E_* failure
    bool hasOutput = false;
    std::string output;    // the out value as UTF-8, when hasOutput
    std::string error;     // what went wrong, for a failure
};

MethodResult CallMethod(IDispatch* object, const std::string& method, const std::vector<std::string>& args);

}  // namespace embed
