#pragma once
// The remaining-time label of the playback bar: the total with a trailing
// colon after SetDuration, the time left after each SetPos. Owned by
// QuilletWnd; on the user-interface thread.
#include <string>

#include "BarWidget.h"

class BarPlayTime : public BarWidget<BarPlayTime> {
public:
    ~BarPlayTime() override = default;

    void SetDuration(int durationMs);
    void SetPos(int positionMs);
    // Width of "99:99:99" in the bar font plus 6.
    int TextWidth() const;
    const std::string& Text() const { return m_text; }

private:
    void OnPaint() override;

    int m_duration = 0;
    std::string m_text;
};
