#include "LogSettings.h"

#include <sstream>
#include <vector>

namespace {
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = Trimmed(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// "off" is -1; an unknown name is -2.
int LevelNamed(const std::string& name) {
    if (name == "off") return -1;
    if (name == "error") return quillet::LOG_LEVEL_ERROR;
    if (name == "warning") return quillet::LOG_LEVEL_WARNING;
    if (name == "info") return quillet::LOG_LEVEL_INFO;
    if (name == "debug") return quillet::LOG_LEVEL_DEBUG;
    return -2;
}
}  // namespace

bool LogSettings::ParseLevels(const std::string& text) {
    int level = quillet::LOG_LEVEL_INFO;
    std::map<std::string, int> componentLevels;
    for (const std::string& item : Items(text)) {
        size_t colon = item.find(':');
        int named = LevelNamed(colon == std::string::npos ? item : Trimmed(item.substr(colon + 1)));
        if (named == -2) return false;
        if (colon == std::string::npos) {
            level = named;
        } else {
            std::string component = Trimmed(item.substr(0, colon));
            if (component.empty()) return false;
            componentLevels[component] = named;
        }
    }
    m_level = level;
    m_componentLevels = std::move(componentLevels);
    return true;
}

bool LogSettings::ParseFormat(const std::string& text) {
    bool time = false, level = false, component = false;
    for (const std::string& item : Items(text)) {
        if (item == "time") {
            time = true;
        } else if (item == "level") {
            level = true;
        } else if (item == "component") {
            component = true;
        } else {
            return false;
        }
    }
    m_showTime = time;
    m_showLevel = level;
    m_showComponent = component;
    return true;
}

bool LogSettings::Enabled(quillet::enLogLevel level, const std::string& component) const {
    auto found = m_componentLevels.find(component);
    int limit = found == m_componentLevels.end() ? m_level : found->second;
    return static_cast<int>(level) <= limit;
}
