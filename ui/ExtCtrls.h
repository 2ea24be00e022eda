// The timer, the panel and the image control.
#pragma once

#include "ui/Controls.h"

// Fires OnTimer every Interval milliseconds while enabled, through a platform timer on
// a message window of its own, so its ticks travel the one queue like everything else.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned interval);
    win::HWND Handle() const { return m_window; }

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();
    void Loaded() override;

private:
    static win::LRESULT TimerWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
    void UpdateTimer();
    bool m_enabled = true;
    unsigned m_interval = 1000;
    win::HWND m_window = 0;
};

// The timer of a button that repeats its action while held: Start waits the first pause,
// then ticks at the repeat interval until Stop. A tick whose OnTimer throws stops it, so
// that a failing action is not repeated.
class TRepeatTimer : public TTimer {
public:
    TRepeatTimer(TComponent* owner, TNotifyEvent onRepeat);
    void Start(unsigned firstPause, unsigned repeatInterval);
    void Stop() { SetEnabled(false); }

protected:
    void Timer() override;

private:
    unsigned m_repeatInterval = 0;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNoBorder, bsSingleBorder };

class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int value);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);

protected:
    void Paint() override;
    void AlignControls(TControl* control, TRect& rect) override;

private:
    TAlignment m_alignment = taCenter;
    TBevelCut m_bevelInner = bvNone;
    TBevelCut m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TBorderStyle m_borderStyle = bsNoBorder;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

class TPicture;

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    TPicture* Picture() const { return m_picture.get(); }
    bool Stretch() const { return m_stretch; }
    void SetStretch(bool value);
    bool Center() const { return m_center; }
    void SetCenter(bool value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool value);

protected:
    void Paint() override;

private:
    void PictureChanged();
    std::unique_ptr<TPicture> m_picture;
    bool m_stretch = false, m_center = false, m_transparent = false, m_autoSize = false;
};

// A windowless surface that its owner paints in OnPaint through Canvas.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* owner);
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

void RegisterExtCtrlsClasses();
