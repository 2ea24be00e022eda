// TCustomForm: the drawn frame. A form whose frame the layer draws is a frameless
// window; its frame and title bar are its non-client area, run here as the windowing
// API's default procedure runs them: the client inset, hit testing, the frame's
// painting (which a component may narrow to paint the title bar itself), activation,
// the sizing cursors and the mouse on the frame (moving, sizing, the caption buttons).
#include <QWidget>
#include <QWindow>

#include "ui/Forms.h"

namespace {

// Tool-window styles take the small caption height and the small button width.
bool IsToolWindow(TFormBorderStyle style) {
    return style == bsToolWindow || style == bsSizeToolWin;
}

// TBorderIcons is a bit set indexed by the TBorderIcon value.
bool Has(TBorderIcons icons, TBorderIcon icon) {
    return (icons & (1u << icon)) != 0;
}

// Only the eight sizing codes map to edges; any other code gives no edges, which FrameMessage
// reads as false.
Qt::Edges EdgesOf(int hit) {
    switch (hit) {
    case HTLEFT: return Qt::LeftEdge;
    case HTRIGHT: return Qt::RightEdge;
    case HTTOP: return Qt::TopEdge;
    case HTBOTTOM: return Qt::BottomEdge;
    case HTTOPLEFT: return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT: return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT: return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

}  // namespace

// crDefault for every code that is not a sizing edge or corner; FrameMessage uses that to tell
// whether a sizing cursor is on.
TCursor FrameSizingCursor(int hitCode) {
    switch (hitCode) {
    case HTLEFT: case HTRIGHT: return crSizeWE;
    case HTTOP: case HTBOTTOM: return crSizeNS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return crSizeNWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return crSizeNESW;
    default: return crDefault;
    }
}

TRect FormCaptionArea(int width, int height, TFormBorderStyle style, bool iconic) {
    if (style == bsNone) return TRect{};
    // Dialog-frame metrics by default; only a sizeable style that is not minimised takes the
    // thicker sizing frame.
    int frameX = GetSystemMetrics(SM_CXDLGFRAME), frameY = GetSystemMetrics(SM_CYDLGFRAME);
    if (!iconic && (style == bsSizeable || style == bsSizeToolWin)) {
        frameX = GetSystemMetrics(SM_CXFRAME);
        frameY = GetSystemMetrics(SM_CYFRAME);
    }
    TRect r = Rect(frameX, frameY, width - frameX, height - frameY);
    // Bottom is inclusive. Example: frameY 4 and a caption height of 19 give Top 4 and Bottom 22.
    r.Bottom = r.Top + GetSystemMetrics(IsToolWindow(style) ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;
    return r;
}

TCaptionButtons FormCaptionButtons(TFormBorderStyle style, TBorderIcons icons) {
    // Without the system menu there are no buttons at all, close included.
    if (style == bsNone || !Has(icons, biSystemMenu)) return 0;
    if (IsToolWindow(style)) return cbClose;
    TCaptionButtons buttons = cbClose;
    bool minOrMax = Has(icons, biMinimize) || Has(icons, biMaximize);
    // Help appears on a dialog with biHelp, or on a single or sizeable form with biHelp only when
    // neither minimise nor maximise is asked for.
    if ((style == bsDialog && Has(icons, biHelp)) ||
        ((style == bsSingle || style == bsSizeable) && Has(icons, biHelp) && !minOrMax))
        buttons |= cbHelp;
    if (style == bsDialog) return buttons;
    // Either icon brings both buttons; DrawCaptionButtons greys out the one not asked for.
    if (minOrMax) buttons |= cbMinimize | cbMaximize;
    return buttons;
}

int FormCaptionButtonWidth(TFormBorderStyle style) {
    return GetSystemMetrics(IsToolWindow(style) ? SM_CXSMSIZE : SM_CXSIZE);
}

TCaptionButtonRects FormCaptionButtonRects(const TRect& bar, TCaptionButtons buttons, int buttonWidth) {
    TCaptionButtonRects rects;
    TRect r = bar;
    // Buttons sit 2 pixels inside the bar on every side.
    InflateRect(r, -2, -2);
    int x = r.Right;
    // Each button takes its room from the right: close and help keep a gap beside them.
    auto place = [&](TCaptionButtons which, TRect& out, int room) {
        if (!(buttons & which)) return;
        // Each rect is buttonWidth - 2 wide, ending at x. Example with bar right 300 and width 18:
        // close 282-298, maximise 262-278, minimise 244-260. Absent buttons leave x and their rect
        // untouched.
        out = Rect(x - (buttonWidth - 2), r.Top, x, r.Bottom);
        x -= room;
    };
    place(cbClose, rects.Close, buttonWidth + 2);
    place(cbMaximize, rects.Maximize, buttonWidth);
    place(cbMinimize, rects.Minimize, buttonWidth);
    place(cbHelp, rects.Help, buttonWidth + 2);
    return rects;
}

TRect FormCaptionTextArea(const TRect& bar, TCaptionButtons buttons, int buttonWidth) {
    TRect r = bar;
    // Subtracts the same room as FormCaptionButtonRects, so the text ends where the buttons begin.
    if (buttons & cbClose) r.Right -= buttonWidth + 2;
    if (buttons & cbMaximize) r.Right -= buttonWidth;
    if (buttons & cbMinimize) r.Right -= buttonWidth;
    if (buttons & cbHelp) r.Right -= buttonWidth + 2;
    // Caps the width at a minimum of 2 pixels rather than letting the rect invert when the buttons
    // fill the bar.
    if (r.Left >= r.Right) r.Right = r.Left + 2;
    return r;
}

void DrawCaptionButtons(TCanvas* canvas, const TCaptionButtonRects& rects, TCaptionButtons buttons,
                        TWindowState state, TBorderIcons icons) {
    if (buttons & cbClose) canvas->DrawFrameControl(rects.Close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    // The restore glyph shows while the form is in that state; a button whose icon is not set is
    // drawn inactive.
    if (buttons & cbMaximize)
        canvas->DrawFrameControl(rects.Maximize, DFC_CAPTION,
                                 (state == wsMaximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                                     (Has(icons, biMaximize) ? 0 : DFCS_INACTIVE));
    if (buttons & cbMinimize)
        canvas->DrawFrameControl(rects.Minimize, DFC_CAPTION,
                                 (state == wsMinimized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) |
                                     (Has(icons, biMinimize) ? 0 : DFCS_INACTIVE));
    if (buttons & cbHelp) canvas->DrawFrameControl(rects.Help, DFC_CAPTION, DFCS_CAPTIONHELP);
}

void FormTitleIcon(const TCustomForm* form, TIcon* icon) {
    // Order of choice: the form's icon, then the application's, then the system's default
    // application icon.
    if (!form->Icon()->Empty()) icon->Assign(form->Icon());
    else if (Application && !Application->Icon()->Empty()) icon->Assign(Application->Icon());
    else LoadSystemIcon(icon, IDI_APPLICATION);
}

// --- The frame of one form ----------------------------------------------------------

void TCustomForm::SetDrawnFrame(bool value) {
    if (value == m_drawnFrame) return;
    // The client size is taken before the switch and restored after it, so the window grows or
    // shrinks by the frame rather than the client area changing.
    int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    m_drawnFrame = value;
    if (HandleAllocated()) {
        bool shown = Widget()->isVisible();
        RecreateWnd();  // the window system's frame comes or goes with a new window
        // The recreated window starts hidden, so it is shown again only if the old one was
        // visible.
        if (shown) Widget()->show();
    }
    SetClientSize(clientWidth, clientHeight);
}

int TCustomForm::FrameThickness() const {
    // The caption's left edge is the horizontal frame thickness from FormCaptionArea.
    return CaptionArea().Left;
}

TRect TCustomForm::CaptionArea() const {
    // A minimised form counts as iconic, so its frame uses dialog metrics.
    return FormCaptionArea(Width(), Height(), m_borderStyle, m_windowState == wsMinimized);
}

// True when the message is fully handled here; Dispatch asks this first for a drawn frame and
// passes unhandled messages on.
bool TCustomForm::FrameMessage(TMessage& message) {
    switch (message.Msg) {
    case win::WM_NCACTIVATE:
        // Records the active state for PaintFrame's caption colours and repaints.
        m_frameActive = message.WParam != 0;
        Invalidate();
        message.Result = 1;
        return true;
    case WM_NCMOUSEMOVE:
        // Passes the hit code (WParam) on as WM_SETCURSOR's low word, so the case below picks the
        // cursor.
        win::SendMessage(Handle(), win::WM_SETCURSOR, static_cast<WPARAM>(Handle()),
                         win::MAKELONG(static_cast<win::WORD>(message.WParam), win::WM_MOUSEMOVE));
        return true;
    case win::WM_SETCURSOR: {
        // The cast to short keeps negative hit codes negative.
        int hit = static_cast<short>(win::LOWORD(static_cast<std::uintptr_t>(message.LParam)));
        TCursor cursor = FrameSizingCursor(hit);
        m_frameCursor = cursor != crDefault;
        SetWindowCursor(this, cursor);
        message.Result = 1;
        return true;
    }
    case win::WM_MOUSEMOVE:
        // Back in the client area: the frame's sizing cursor goes.
        if (m_frameCursor) {
            m_frameCursor = false;
            SetWindowCursor(this, crDefault);
        }
        return false;
    case win::WM_NCLBUTTONDOWN: {
        int hit = static_cast<int>(message.WParam);
        QWindow* window = Widget()->windowHandle();
        // Caption drags and edge drags go to the window system through Qt; any other part, such as
        // a caption button, is remembered for the button-up. Without a window, the caption and
        // edges are remembered too.
        if (hit == HTCAPTION && window) window->startSystemMove();
        else if (EdgesOf(hit) && window) window->startSystemResize(EdgesOf(hit));
        else m_framePressed = hit;
        return true;
    }
    case WM_NCLBUTTONUP: {
        int hit = static_cast<int>(message.WParam);
        int pressed = m_framePressed;
        // Cleared before the test, so each press acts at most once.
        m_framePressed = HTNOWHERE;
        // A button acts only when it is released over the part it was pressed on.
        if (hit != pressed) return true;
        if (hit == HTCLOSE) Close();
        else if (hit == HTMINBUTTON && Has(m_borderIcons, biMinimize)) SetWindowState(wsMinimized);
        else if (hit == HTMAXBUTTON && Has(m_borderIcons, biMaximize))
            SetWindowState(m_windowState == wsMaximized ? wsNormal : wsMaximized);
        return true;
    }
    case WM_NCLBUTTONDBLCLK:
        // A double click on the caption toggles maximised only when biMaximize is set.
        if (static_cast<int>(message.WParam) == HTCAPTION && Has(m_borderIcons, biMaximize))
            SetWindowState(m_windowState == wsMaximized ? wsNormal : wsMaximized);
        return true;
    default: return false;
    }
}

void TCustomForm::WMNCHitTest(TMessage& message) {
    if (!m_drawnFrame) {
        TWinControl::WMNCHitTest(message);
        return;
    }
    TPoint screen = PointFromLParam(message.LParam);
    TPoint origin = ClientToScreen(TPoint{0, 0});
    TPoint inset = ClientOrigin();
    // ClientToScreen gives the client's screen origin and ClientOrigin the client's inset in the
    // window. Example: screen point (510,340), client at (504,327) on screen, inset (4,23), gives
    // window point (10,36).
    TPoint p{screen.X - origin.X + inset.X, screen.Y - origin.Y + inset.Y};  // window coordinates
    TRect window = Rect(0, 0, Width(), Height());
    TRect client = Bounds(inset.X, inset.Y, ClientWidth(), ClientHeight());
    message.Result = HTNOWHERE;
    // Tested in order: outside the window, client, sizing frame, title bar, and last the rest of
    // the border.
    if (!PtInRect(window, p)) return;
    message.Result = HTCLIENT;
    if (PtInRect(client, p)) return;
    TRect bar = CaptionArea();
    int frame = FrameThickness();
    if ((m_borderStyle == bsSizeable || m_borderStyle == bsSizeToolWin) && !PtInRect(Rect(frame, frame, Width() - frame, Height() - frame), p)) {
        // The sizing frame, with corners as long as a caption button on either side.
        int corner = GetSystemMetrics(SM_CXSIZE);
        // Corners apply only within the frame strip. Example: frame 4 and corner 18 make (2,10)
        // HTTOPLEFT and (2,100) HTLEFT.
        bool left = p.X < corner, right = p.X >= Width() - corner;
        bool top = p.Y < corner, bottom = p.Y >= Height() - corner;
        if (top && left) message.Result = HTTOPLEFT;
        else if (top && right) message.Result = HTTOPRIGHT;
        else if (bottom && left) message.Result = HTBOTTOMLEFT;
        else if (bottom && right) message.Result = HTBOTTOMRIGHT;
        else if (p.X < frame) message.Result = HTLEFT;
        else if (p.X >= Width() - frame) message.Result = HTRIGHT;
        else if (p.Y < frame) message.Result = HTTOP;
        else message.Result = HTBOTTOM;
        return;
    }
    if (PtInRect(bar, p)) {
        TCaptionButtons buttons = FormCaptionButtons(m_borderStyle, m_borderIcons);
        TCaptionButtonRects rects = FormCaptionButtonRects(bar, buttons, FormCaptionButtonWidth(m_borderStyle));
        if (PtInRect(rects.Close, p)) message.Result = HTCLOSE;
        else if (PtInRect(rects.Maximize, p)) message.Result = HTMAXBUTTON;
        else if (PtInRect(rects.Minimize, p)) message.Result = HTMINBUTTON;
        else if (PtInRect(rects.Help, p)) message.Result = HTHELP;
        else if (Has(m_borderIcons, biSystemMenu) && p.X < bar.Left + 2 + GetSystemMetrics(SM_CXSMICON))
            message.Result = HTSYSMENU;
        else message.Result = HTCAPTION;
        return;
    }
    // What remains, such as the dialog frame or the strip between bar and client, is plain border.
    message.Result = HTBORDER;
}

void TCustomForm::WMNCPaint(TMessage& message) {
    // WParam 1 means the whole frame; any other value points to the region whose Excluded rects
    // must be left alone.
    if (m_drawnFrame) PaintFrame(message.WParam == 1 ? nullptr : reinterpret_cast<const NCPAINTREGION*>(message.WParam));
    TWinControl::WMNCPaint(message);
}

void TCustomForm::PaintFrame(const NCPAINTREGION* region) {
    if (m_borderStyle == bsNone) return;
    TWindowCanvas dc(this);
    if (!dc.HandleAllocated()) return;
    if (region)
        for (const TRect& r : region->Excluded) dc.ExcludeClipRect(r);
    // The frame: the face colour all round the client, a raised edge outside.
    TPoint inset = ClientOrigin();
    TRect client = Bounds(inset.X, inset.Y, ClientWidth(), ClientHeight());
    dc.Brush()->SetStyle(bsSolid);
    dc.Brush()->SetColor(clBtnFace);
    // Four strips around the client, never the client itself: above, left, right and below.
    dc.FillRect(Rect(0, 0, Width(), client.Top));
    dc.FillRect(Rect(0, client.Top, client.Left, client.Bottom));
    dc.FillRect(Rect(client.Right, client.Top, Width(), client.Bottom));
    dc.FillRect(Rect(0, client.Bottom, Width(), Height()));
    TRect edge = Rect(0, 0, Width(), Height());
    dc.DrawEdge(edge, EDGE_RAISED, BF_RECT);
    // The title bar: its colour, the icon, the caption and the buttons.
    TRect bar = CaptionArea();
    dc.Brush()->SetColor(m_frameActive ? clActiveCaption : clInactiveCaption);
    dc.FillRect(bar);
    TCaptionButtons buttons = FormCaptionButtons(m_borderStyle, m_borderIcons);
    int buttonWidth = FormCaptionButtonWidth(m_borderStyle);
    TRect text = FormCaptionTextArea(bar, buttons, buttonWidth);
    if (Has(m_borderIcons, biSystemMenu) && (m_borderStyle == bsSingle || m_borderStyle == bsSizeable)) {
        TIcon icon;
        FormTitleIcon(this, &icon);
        int size = GetSystemMetrics(SM_CXSMICON);
        // Only single and sizeable forms with a system menu show the icon; the text starts past it
        // with a pixel on each side.
        icon.Draw(&dc, Bounds(text.Left + 2, text.Top + 1, size, size));
        text.Left += 1 + size + 1;
    }
    NONCLIENTMETRICS metrics;
    // When the metrics cannot be read, the canvas keeps its current font.
    if (GetNonClientMetrics(metrics))
        dc.Font()->AssignLogFont(IsToolWindow(m_borderStyle) ? metrics.lfSmCaptionFont : metrics.lfCaptionFont);
    dc.Font()->SetColor(m_frameActive ? clCaptionText : clInactiveCaptionText);
    dc.SetBkMode(TRANSPARENT);
    text.Left += 2;
    // Drawn transparent over the bar's colour, on one line, with an ellipsis when it is too long
    // for the room left by the buttons.
    dc.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Buttons are drawn last, over the bar.
    DrawCaptionButtons(&dc, FormCaptionButtonRects(bar, buttons, buttonWidth), buttons, m_windowState, m_borderIcons);
}
