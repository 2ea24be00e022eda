// The class library's gauge: a windowless control that shows how far a task has come,
// as text, a horizontal or vertical bar, a pie or a needle, with the percentage written
// over it.
#pragma once

#include "ui/Controls.h"

enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

class TGauge : public TGraphicControl {
public:
    explicit TGauge(TComponent* owner);

    TGaugeKind Kind() const { return m_kind; }
    void SetKind(TGaugeKind value);
    TColor ForeColor() const { return m_foreColor; }
    void SetForeColor(TColor value);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor value);
    int MinValue() const { return m_minValue; }
    void SetMinValue(int value);
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int value);
    int Progress() const { return m_progress; }
    // Held between MinValue and MaxValue.
    void SetProgress(int value);
    bool ShowText() const { return m_showText; }
    void SetShowText(bool value);
    // Progress as a whole percentage of the range; 0 for an empty range.
    int PercentDone() const;

protected:
    void Paint() override;

private:
    TGaugeKind m_kind = gkHorizontalBar;
    TColor m_foreColor = clBlack, m_backColor = clWhite;
    int m_minValue = 0, m_maxValue = 100, m_progress = 0;
    bool m_showText = true;
};

void RegisterGaugesClasses();
