#include "Parameter.h"

#include <cctype>
#include <charconv>
#include <ctime>

void Parameter::Set(const std::string& key, const std::string& value) { m_values[key] = value; }

int Parameter::Get(const std::string& key, std::string& out) const {
    auto it = m_values.find(key);
    if (it == m_values.end()) return -1;
    out = it->second;
    return 0;
}

int Parameter::ToInt(const std::string& text, int32_t& out) {
    // An optional sign and decimal digits, nothing else, the value in range.
    // from_chars reads a "-" but no "+", so a "+" before a digit is skipped.
    const char* first = text.data();
    const char* const last = first + text.size();
    if (last - first >= 2 && first[0] == '+' && std::isdigit(static_cast<unsigned char>(first[1]))) ++first;
    int32_t value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last) return -1;
    out = value;
    return 0;
}

ParamTime Parameter::ToTime(const std::string& text) {
    std::tm parsed{};
    // The parse result is deliberately not examined: whatever matched stays.
    strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parsed);
    ParamTime time;
    time.second = parsed.tm_sec;
    time.minute = parsed.tm_min;
    time.hour = parsed.tm_hour;
    time.day = parsed.tm_mday;
    // September is parsed as 8 and becomes 9; the year 2020 is parsed as 120.
    time.month = parsed.tm_mon + 1;
    time.year = parsed.tm_year + 1900;
    time.weekday = parsed.tm_wday;
    time.yearDay = parsed.tm_yday;
    time.isDst = parsed.tm_isdst;
    return time;
}
