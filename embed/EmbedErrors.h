#pragma once
// The text of the last failed call, kept per calling thread (so a call
// refused for its thread can still tell that thread why).
#include <string>

#include <windows.h>

namespace embed {

// Forgets the last error; every entry point starts with it.
void ClearLastError();
// Records `text` as the last error and returns `code`.
int Fail(int code, const std::string& text);
const char* LastError();
// An HRESULT as the text 0x8XXXXXXX, for the texts of failures.
std::string HresultText(HRESULT hr);

}  // namespace embed
