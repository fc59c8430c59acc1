#include "HostScript.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// Splits text into words; false (with *error) for an unterminated quote.
bool SplitWords(const std::string& text, std::vector<std::string>* words, std::string* error) {
    size_t i = 0;
    while (true) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == text.size()) return true;
        std::string word;
        // A quote opens a quoted word only at the word's start. Inside an unquoted word it is an
        // ordinary character, so ab"c d" gives the two words ab"c and d".
        if (text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash is dropped only before a quote or another backslash, and the
                // character after it is then taken as it is. "a\"b" gives a"b, while "C:\dir"
                // keeps its backslash.
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
                word += text[i++];
            }
            if (i == text.size()) {
                *error = "unterminated quote";
                return false;
            }
            ++i;
            // Text straight after the closing quote, as in "a"b, is an error instead of being
            // joined to the word.
            if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
                *error = "a quoted word must be followed by a blank";
                return false;
            }
        } else {
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
        // A quoted word may be empty: "" is how a script passes an empty argument.
        words->push_back(word);
    }
}

// A whole decimal number in [minimum, maximum].
bool ParseNumber(const std::string& word, long minimum, long maximum, long* value) {
    // Eleven characters hold -2147483648, the longest 32-bit value, and cannot overflow strtoll.
    // Leading zeros count towards the limit.
    if (word.empty() || word.size() > 11) return false;
    size_t start = word[0] == '-' ? 1 : 0;
    // A lone minus sign has no digits.
    if (start == word.size()) return false;
    for (size_t i = start; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    const long long parsed = std::strtoll(word.c_str(), nullptr, 10);
    // The range is checked in long long, before the value is narrowed to long; *value stays
    // untouched on failure.
    if (parsed < minimum || parsed > maximum) return false;
    *value = static_cast<long>(parsed);
    return true;
}

// "500", "500ms", "10s": up to a day.
bool ParseDuration(const std::string& word, unsigned* ms) {
    constexpr long kDayMs = 24L * 3600 * 1000;
    long value = 0;
    // "ms" is tried before "s" because "500ms" ends in s too. A bare "ms" is too short for this
    // branch, goes to the next one and fails there, as "m" is no number.
    if (word.size() > 2 && word.compare(word.size() - 2, 2, "ms") == 0) {
        if (!ParseNumber(word.substr(0, word.size() - 2), 0, kDayMs, &value)) return false;
    } else if (word.size() > 1 && word.back() == 's') {
        // The limit is in seconds here, 86400, so the product stays within a day: "10s" gives 10 *
        // 1000 = 10000.
        if (!ParseNumber(word.substr(0, word.size() - 1), 0, kDayMs / 1000, &value)) return false;
        value *= 1000;
    } else if (!ParseNumber(word, 0, kDayMs, &value)) {
        return false;
    }
    *ms = static_cast<unsigned>(value);
    return true;
}

bool IsMethodName(const std::string& word) {
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// The command in words (at least one); false with *what.
bool ParseWords(const std::vector<std::string>& w, ScriptCommand* c, std::string* what) {
    long number = 0;
    const std::string& verb = w[0];
    if (ParseNumber(verb, LONG_MIN, LONG_MAX, &number)) {
        if (number < 1 || number > INT_MAX) {
            *what = "view number must be 1 or more";
            return false;
        }
        if (w.size() < 2 || !IsMethodName(w[1])) {
            *what = "expected a method name after the view number";
            return false;
        }
        c->kind = enScriptCall;
        c->view = static_cast<int>(number);
        c->method = w[1];
        c->args.assign(w.begin() + 2, w.end());
        return true;
    }
    if (verb == "wait") {
        if (w.size() != 5 || w[2] != "event") {
            *what = "usage: wait VIEW event TYPE TIMEOUT";
            return false;
        }
        if (!ParseNumber(w[1], 1, INT_MAX, &number)) {
            *what = "view number must be 1 or more";
            return false;
        }
        c->view = static_cast<int>(number);
        if (!ParseNumber(w[3], INT_MIN, INT_MAX, &c->eventType)) {
            *what = "event type must be a number";
            return false;
        }
        if (!ParseDuration(w[4], &c->ms)) {
            *what = "bad timeout '" + w[4] + "' (milliseconds, or 500ms, 10s)";
            return false;
        }
        c->kind = enScriptWait;
        return true;
    }
    if (verb == "drag" || verb == "wheel") {
        const size_t count = verb == "drag" ? 5 : 4;
        long v[4] = {};
        bool ok = w.size() == count;
        for (size_t i = 1; ok && i < count; ++i)
            ok = ParseNumber(w[i], -100000, 100000, &v[i - 1]);
        if (!ok) {
            *what = verb == "drag" ? "usage: drag X1 Y1 X2 Y2" : "usage: wheel X Y NOTCHES";
            return false;
        }
        c->kind = verb == "drag" ? enScriptDrag : enScriptWheel;
        c->x = static_cast<int>(v[0]);
        c->y = static_cast<int>(v[1]);
        c->x2 = static_cast<int>(v[2]);
        c->y2 = static_cast<int>(v[3]);
        c->notches = static_cast<int>(v[2]);
        return true;
    }
    if (verb == "click" || verb == "dblclick" || verb == "move" || verb == "pixel" || verb == "rclick") {
        long x = 0, y = 0;
        if (w.size() != 3 || !ParseNumber(w[1], -100000, 100000, &x) || !ParseNumber(w[2], -100000, 100000, &y)) {
            *what = "usage: " + verb + " X Y";
            return false;
        }
        c->kind = verb == "click"      ? enScriptClick
                  : verb == "dblclick" ? enScriptDoubleClick
                  : verb == "move"     ? enScriptMove
                  : verb == "rclick"   ? enScriptRightClick
                                       : enScriptPixel;
        c->x = static_cast<int>(x);
        c->y = static_cast<int>(y);
        return true;
    }
    if (verb == "sleep") {
        if (w.size() != 2 || !ParseDuration(w[1], &c->ms)) {
            *what = "usage: sleep DURATION (milliseconds, or 500ms, 10s)";
            return false;
        }
        c->kind = enScriptSleep;
        return true;
    }
    if (verb == "screenshot") {
        if (w.size() != 2 || w[1].empty()) {
            *what = "usage: screenshot FILE";
            return false;
        }
        c->kind = enScriptScreenshot;
        c->file = w[1];
        return true;
    }
    if (verb == "quit") {
        if (w.size() != 1) {
            *what = "quit takes nothing";
            return false;
        }
        c->kind = enScriptQuit;
        return true;
    }
    *what = "unknown command " + verb;
    return false;
}

}  // namespace

int ParseScriptLine(const std::string& text, int line, ScriptCommand* command, std::string* error) {
    *command = ScriptCommand();
    command->line = line;
    std::vector<std::string> words;
    std::string what;
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos || text[first] == '#') return 0;
    if (SplitWords(text, &words, &what)) {
        // Blank in every character class (a form feed, a vertical tab):
        // nothing to do, like an empty line.
        if (words.empty() || ParseWords(words, command, &what)) return 0;
    }
    *command = ScriptCommand();
    command->line = line;
    *error = "line " + std::to_string(line) + ": " + what;
    return -1;
}
