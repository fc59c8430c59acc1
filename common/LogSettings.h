#pragma once
#include <map>
#include <string>

#include "quillet/QuilletLog.h"

// What the logger writes: a level for every component, levels of single
// components, and the prefixes of each written line. Parsed from the texts of
// QUILLET_LOG ("info", "error,durnel:debug", "hik:off") and QUILLET_LOG_FORMAT
// ("time,component"). A plain value; the logger guards its copy with its lock.
class LogSettings {
public:
    // Replace the levels / the prefixes; false (and nothing changed) when an
    // item is unknown. An empty text means the defaults.
    bool ParseLevels(const std::string& text);
    bool ParseFormat(const std::string& text);

    bool Enabled(quillet::enLogLevel level, const std::string& component) const;
    bool ShowTime() const { return m_showTime; }
    bool ShowLevel() const { return m_showLevel; }
    bool ShowComponent() const { return m_showComponent; }

private:
    static constexpr int kOff = -1;
    int m_level = quillet::LOG_LEVEL_INFO;
    std::map<std::string, int> m_componentLevels;
    bool m_showTime = false;
    bool m_showLevel = false;
    bool m_showComponent = false;
};
