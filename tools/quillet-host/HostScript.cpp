#include "HostScript.h"

#include <cctype>
#include <cstdlib>

namespace {

bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) {
                    error = "a quoted text is not closed";
                    return false;
                }
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    word += line[++i];
                } else if (line[i] == '"') {
                    ++i;
                    break;
                } else {
                    word += line[i];
                }
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words.push_back(word);
    }
    return true;
}

bool Integer(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == 0;
}

bool Time(const std::string& text, unsigned& ms) {
    std::string digits = text;
    unsigned scale = 1;
    if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, "ms") == 0) {
        digits.resize(digits.size() - 2);
    } else if (digits.size() > 1 && digits.back() == 's') {
        digits.pop_back();
        scale = 1000;
    }
    long value = 0;
    if (!Integer(digits, value) || value < 0 || value > 3600L * 1000) return false;
    ms = static_cast<unsigned>(value) * scale;
    return true;
}

bool Fail(std::string& error, const std::string& message) {
    error = message;
    return false;
}

}  // namespace

bool ParseHostLine(const std::string& line, int views, HostCommand& command, bool& skip, std::string& error) {
    command = HostCommand();
    std::vector<std::string> words;
    if (!SplitWords(line, words, error)) return false;
    skip = words.empty() || words[0][0] == '#';
    if (skip) return true;
    const std::string& verb = words[0];
    auto view = [&](const std::string& text) {
        long number = 0;
        if (!Integer(text, number) || number < 1 || number > views) return false;
        command.view = static_cast<int>(number);
        return true;
    };
    auto point = [&]() {
        long x = 0, y = 0;
        if (words.size() != 3 || !Integer(words[1], x) || !Integer(words[2], y)) return false;
        command.x = static_cast<int>(x);
        command.y = static_cast<int>(y);
        return true;
    };
    if (verb == "wait") {
        command.kind = HostCommand::enWait;
        if (words.size() != 5 || words[2] != "event") return Fail(error, "expected: wait <view> event <type> <time>");
        if (!view(words[1])) return Fail(error, "no view " + words[1]);
        if (!Integer(words[3], command.eventType)) return Fail(error, "bad event type " + words[3]);
        if (!Time(words[4], command.timeMs)) return Fail(error, "bad time " + words[4]);
    } else if (verb == "sleep") {
        command.kind = HostCommand::enSleep;
        if (words.size() != 2 || !Time(words[1], command.timeMs)) return Fail(error, "expected: sleep <time>");
    } else if (verb == "move" || verb == "click" || verb == "dblclick" || verb == "pixel") {
        command.kind = verb == "move"    ? HostCommand::enMove
                       : verb == "click" ? HostCommand::enClick
                       : verb == "pixel" ? HostCommand::enPixel
                                         : HostCommand::enDoubleClick;
        if (!point()) return Fail(error, "expected: " + verb + " <x> <y>");
    } else if (verb == "screenshot") {
        command.kind = HostCommand::enScreenshot;
        if (words.size() != 2) return Fail(error, "expected: screenshot <file>");
        command.path = words[1];
    } else if (verb == "quit") {
        command.kind = HostCommand::enQuit;
        if (words.size() != 1) return Fail(error, "quit takes nothing");
    } else if (std::isdigit(static_cast<unsigned char>(verb[0]))) {
        command.kind = HostCommand::enCall;
        if (!view(verb)) return Fail(error, "no view " + verb);
        if (words.size() < 2) return Fail(error, "expected: <view> <Method> [argument ...]");
        command.method = words[1];
        command.args.assign(words.begin() + 2, words.end());
    } else {
        return Fail(error, "unknown command " + verb);
    }
    return true;
}
