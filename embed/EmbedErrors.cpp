#include "EmbedErrors.h"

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

}  // namespace embed
