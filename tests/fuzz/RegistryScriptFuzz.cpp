// Feeds arbitrary text to the registrar's .rgs parser with the module's
// usual replacements; a malformed script is refused with a message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "RegistryScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ATL::RegistryReplacements replacements{{u"MODULE", u"/opt/quillet/lib/libquillet.so"},
                                                 {u"CLSID", u"{00000000-0000-0000-0000-000000000001}"}};
    atl::RegistryScript script;
    std::string error;
    if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size), replacements, error) && error.empty())
        __builtin_trap();
    return 0;
}
