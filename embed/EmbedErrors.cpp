#include "EmbedErrors.h"

#include <cstdio>

namespace embed {

namespace {
thread_local std::string t_lastError;
}

void ClearLastError() { t_lastError.clear(); }

int Fail(int code, const std::string& text) {
    t_lastError = text;
    return code;
}

const char* LastError() { return t_lastError.c_str(); }

std::string HresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

}  // namespace embed
