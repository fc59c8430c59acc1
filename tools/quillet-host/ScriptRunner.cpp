#include "ScriptRunner.h"

#include <cstdio>

#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "VirtualScreen.h"

namespace {
// Quotes and backslashes escaped, so each event stays one parsable line.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c == '\n' ? ' ' : c;
    }
    return out + "\"";
}

// The host's own output (results, events, pixels) is its product, not a log
// line: it goes to stdout whatever QUILLET_LOG filters, one whole line each.
template <typename... Parts>
void PrintLine(const Parts&... parts) {
    const std::string line = diag::detail::Join(parts...) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
}  // namespace

void ScriptRunner::OnEventAction(int view, long eventType, long eventValue, const std::string& desc) {
    ++m_received[{view, eventType}];
    PrintLine("EventAction ", view, " ", eventType, " ", eventValue, " ", Quoted(desc));
}

ScriptRunner::enOutcome ScriptRunner::Fail(const ScriptCommand& command, const std::string& what, enOutcome outcome) {
    LogError("quillet-host: line ", command.line, ": ", what);
    return outcome;
}

bool ScriptRunner::Check(const ScriptCommand& command, std::string* what) const {
    if ((command.kind == enScriptCall || command.kind == enScriptWait) && !m_wall->View(command.view)) {
        *what = "no view " + std::to_string(command.view) + " (the wall has " + std::to_string(m_wall->ViewCount()) +
                ")";
        return false;
    }
    if (command.kind == enScriptCall)
        return m_wall->View(command.view)->Check(command.method, command.args.size(), what) == 0;
    const bool atPoint = command.kind == enScriptClick || command.kind == enScriptDoubleClick ||
                         command.kind == enScriptRightClick || command.kind == enScriptDrag ||
                         command.kind == enScriptWheel || command.kind == enScriptMove || command.kind == enScriptPixel;
    if (!atPoint) return true;
    const SIZE screen = HeadlessDesktop::GetScreenSize();
    auto outside = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < screen.cx && y < screen.cy) return false;
        *what = std::to_string(x) + " " + std::to_string(y) + " lies outside the " + std::to_string(screen.cx) + "x" +
                std::to_string(screen.cy) + " screen";
        return true;
    };
    return !outside(command.x, command.y) && !(command.kind == enScriptDrag && outside(command.x2, command.y2));
}

void ScriptRunner::Inject(const ScriptCommand& command) {
    switch (command.kind) {
    case enScriptClick:
        HeadlessDesktop::Click(command.x, command.y);
        break;
    case enScriptDoubleClick:
        HeadlessDesktop::DoubleClick(command.x, command.y);
        break;
    case enScriptRightClick:
        HeadlessDesktop::Click(command.x, command.y, HeadlessDesktop::enMouseButtonRight);
        break;
    case enScriptDrag:
        HeadlessDesktop::MouseMove(command.x, command.y);
        HeadlessDesktop::MouseDown();
        HeadlessDesktop::MouseMove(command.x2, command.y2);
        HeadlessDesktop::MouseUp();
        break;
    case enScriptWheel:
        HeadlessDesktop::MouseMove(command.x, command.y);
        HeadlessDesktop::MouseWheel(command.notches * WHEEL_DELTA);
        break;
    default:
        HeadlessDesktop::MouseMove(command.x, command.y);
        break;
    }
}

ScriptRunner::enOutcome ScriptRunner::Run(const ScriptCommand& command) {
    std::string what;
    if (!Check(command, &what)) return Fail(command, what);
    switch (command.kind) {
    case enScriptCall: {
        std::string result, error;
        const HRESULT hr = m_wall->View(command.view)->Invoke(command.method, command.args, &result, &error);
        if (FAILED(hr)) return Fail(command, error);
        PrintLine(command.view, " ", command.method, hr == S_OK ? " S_OK" : " S_FALSE", result.empty() ? "" : " ",
                result);
        return enContinue;
    }
    case enScriptWait: {
        const std::pair<int, long> key{command.view, command.eventType};
        if (!m_wall->PumpUntil([&] { return m_received[key] > m_waited[key]; }, command.ms))
            return Fail(command,
                        "no event " + std::to_string(command.eventType) + " from view " + std::to_string(command.view) +
                            " within " + std::to_string(command.ms) + " ms",
                        enTimedOut);
        ++m_waited[key];
        return enContinue;
    }
    case enScriptClick:
    case enScriptDoubleClick:
    case enScriptMove:
    case enScriptRightClick:
    case enScriptDrag:
    case enScriptWheel:
        Inject(command);
        m_wall->PumpFor(0);  // the input reaches its windows before the next line
        return enContinue;
    case enScriptPixel: {
        HeadlessDesktop::PumpMessages();
        const COLORREF colour = VirtualScreen::GetScreenPixel(command.x, command.y);
        PrintLine("pixel ", command.x, " ", command.y, " ", GetRValue(colour), " ", GetGValue(colour), " ",
                GetBValue(colour));
        return enContinue;
    }
    case enScriptSleep:
        m_wall->PumpFor(command.ms);
        return enContinue;
    case enScriptScreenshot:
        if (m_wall->Screenshot(command.file) != 0) return Fail(command, "cannot write " + command.file);
        PrintLine("screenshot ", command.file);
        return enContinue;
    case enScriptQuit:
        return enQuit;
    case enScriptNothing:
        return enContinue;
    }
    return enContinue;
}
