#pragma once
// The control's key/value store of narrow texts (ANSI code page) and the
// conversions its readers apply to a key's text. Used only on the control's
// thread; it has no lock of its own (the control's lock covers its users).
#include <cstdint>
#include <map>
#include <string>

// The keys the host pushes; keys are case-sensitive.
inline constexpr char PARAM_DEVTYPE[] = "devtype";
inline constexpr char PARAM_DEVADDRESS[] = "devaddress";
inline constexpr char PARAM_DEVPORT[] = "devport";
inline constexpr char PARAM_USERNAME[] = "username";
inline constexpr char PARAM_PASSWORD[] = "password";
inline constexpr char PARAM_CHANNEL[] = "channel";
inline constexpr char PARAM_BEGINTIME[] = "begintime";
inline constexpr char PARAM_ENDTIME[] = "endtime";
inline constexpr char PARAM_URL[] = "url";
// TLS trust of a URL run: a PEM file of the certificates to trust instead of
// the system's CA store, and "0" to switch certificate checking off for a run.
inline constexpr char PARAM_CA_FILE[] = "ca_file";
inline constexpr char PARAM_TLS_VERIFY[] = "tls_verify";

// A broken-down calendar time with the fields of the C tm structure, in its
// order. After ParseTime the year is the full year and the month 1 to 12.
struct ParamTime {
    int32_t second = 0;
    int32_t minute = 0;
    int32_t hour = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    int32_t weekday = 0;
    int32_t yearDay = 0;
    int32_t isDst = 0;
};

class Parameter {
public:
    Parameter() = default;
    virtual ~Parameter() = default;

    // Stores value under key, replacing an earlier value. Empty texts are
    // stored like any other.
    void Set(const std::string& key, const std::string& value);
    // 0 and the value in out when the key exists; -1 and out untouched otherwise.
    int Get(const std::string& key, std::string& out) const;

    // The whole text must be an optional sign and decimal digits fitting a
    // signed 32-bit integer (no blanks). 0 and the value in out, or -1.
    static int ToInt(const std::string& text, int32_t& out);
    // Parses "%Y-%m-%d %H:%M:%S" into a zeroed time, then adds 1900 to the
    // year and 1 to the month. A text that does not match keeps the fields
    // read before the mismatch; every other field stays 0 (so year 1900 and
    // month 1 when nothing matched). Never fails.
    static ParamTime ToTime(const std::string& text);

private:
    std::map<std::string, std::string> m_values;
};
