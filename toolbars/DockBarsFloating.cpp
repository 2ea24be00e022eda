// TToolbarX by the user's hand: the floating window's frame, caption and close box (its
// non-client area), and the three modal loops with the mouse captured: dragging the
// toolbar into a dock or into the open, sizing a floating toolbar to one of the shapes its
// controls wrap into, and holding its close box. The outlines are drawn on the desktop.
#include <algorithm>

#include "toolbars/DockBars.h"
#include "ui/CaptureLoop.h"
#include "ui/DesktopOverlay.h"
#include "ui/Forms.h"

namespace {

// A share of a length by where the grab lies along the toolbar; a toolbar of no size is
// held at its start.
int GrabShare(int length, int grab, int size) {
    return size > 0 ? MulDiv(length, grab, size) : 0;
}

// The screen point of a mouse message (its point is in its window's client coordinates).
TPoint CursorOf(const win::MSG& msg, const TControl* fallback) {
    TPoint point = PointFromLParam(msg.lParam);
    const TControl* control = FindControl(msg.hwnd);
    return (control ? control : fallback)->ClientToScreen(point);
}

// For the length of a drag: hints off and an outline on the desktop, both put back
// whatever ends the drag.
class TDragOutline {
public:
    TDragOutline() : m_showHint(Application->ShowHint()) { Application->SetShowHint(false); }
    ~TDragOutline() { Application->SetShowHint(m_showHint); }
    TDragOutline(const TDragOutline&) = delete;
    TDragOutline& operator=(const TDragOutline&) = delete;

    // Moves the outline: what changed is inverted, the rest stays.
    void Show(const TRect& frame, int thickness) {
        if (m_drawn && frame == m_frame && thickness == m_thickness) return;
        if (m_drawn) m_overlay.InvertFrame(m_frame, m_thickness);
        m_overlay.InvertFrame(frame, thickness);
        m_frame = frame;
        m_thickness = thickness;
        m_drawn = true;
    }

private:
    bool m_showHint;
    TDesktopOverlay m_overlay;  // erases the outline when it goes
    TRect m_frame;
    int m_thickness = 0;
    bool m_drawn = false;
};

// Of Sizes, sorted by Key from the largest down, the one a dragged edge takes for the
// Wanted length: growing, the smallest past it (else the largest); shrinking, the
// largest within it (else the smallest).
template <class TKey>
const TSize& SizeForLength(const std::vector<TSize>& Sizes, TKey Key, int Wanted, bool Growing) {
    const TSize* chosen = nullptr;
    if (Growing) {
        for (const TSize& s : Sizes)
            if (Key(s) > Wanted) chosen = &s;
        return chosen ? *chosen : Sizes.front();
    }
    for (auto it = Sizes.rbegin(); it != Sizes.rend(); ++it)
        if (Key(*it) <= Wanted) chosen = &*it;
    return chosen ? *chosen : Sizes.back();
}

constexpr int kDockAreaAlong = 32;   // how far before or past a dock the cursor still docks
constexpr int kDockAreaAcross = 20;
constexpr int kSizingSnap = 12;      // the first move of an edge within this does nothing

}  // namespace

struct TToolbarX::TDragState {
    TPoint Grab;       // where the toolbar was grabbed, from its window's corner
    TPoint StartSize;  // the window's size less one
    bool NoDock = false;
    struct TCandidate {
        TDockX* Dock;
        TSize Size;
    };
    std::vector<TCandidate> Candidates;  // the floating window first, then each dock
    TDockX* Target = nullptr;
    TRect Frame;

    TSize SizeFor(const TDockX* dock) const {
        for (const TCandidate& candidate : Candidates)
            if (candidate.Dock == dock) return candidate.Size;
        return Candidates.front().Size;
    }
};

// --- The floating window's frame ----------------------------------------------------

TPoint TToolbarX::ScreenToWindow(const TPoint& Screen) const {
    TPoint client = ScreenToClient(Screen);
    if (!Floating()) return client;
    return TPoint{client.X + FloatingFrameWidth(), client.Y + FloatingFrameWidth() + FloatingCaptionHeight()};
}

TRect TToolbarX::CaptionRect() const {
    int frame = FloatingFrameWidth(), caption = FloatingCaptionHeight();
    TRect r = Rect(frame, frame, frame + ClientWidth(), frame + caption - 1);
    if (m_closeButton) r.Right -= caption - 1;
    return r;
}

TRect TToolbarX::CloseBoxRect() const {
    int frame = FloatingFrameWidth(), caption = FloatingCaptionHeight();
    int right = frame + ClientWidth();
    return Rect(right - (caption - 1), frame, right, frame + caption - 1);
}

void TToolbarX::WMNCCalcSize(TMessage& Message) {
    TCustomControl::WMNCCalcSize(Message);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    if (!Floating() || !params) return;
    int frame = FloatingFrameWidth();
    TRect& client = params->rgrc[0];
    client.Left += frame;
    client.Right -= frame;
    client.Top += frame + FloatingCaptionHeight();
    client.Bottom -= frame;
}

void TToolbarX::WMNCHitTest(TMessage& Message) {
    TCustomControl::WMNCHitTest(Message);
    if (!Floating() || Message.Result == HTCLIENT) return;
    int frame = FloatingFrameWidth(), caption = FloatingCaptionHeight();
    TPoint q = ScreenToWindow(PointFromLParam(Message.LParam));
    // A press on the caption drags the toolbar like one on its surface.
    TRect band = Rect(frame, frame, frame + ClientWidth(), frame + caption - 1);
    if (PtInRect(band, q)) {
        Message.Result = m_closeButton && PtInRect(CloseBoxRect(), q) ? HTCLOSE : HTCLIENT;
        return;
    }
    int width = Width(), height = Height();
    Message.Result = HTNOWHERE;
    if (q.Y >= 0 && q.Y <= frame) Message.Result = HTTOP;
    else if (q.Y >= height - frame - 1 && q.Y < height) Message.Result = HTBOTTOM;
    else if (q.X >= 0 && q.X <= frame) Message.Result = HTLEFT;
    else if (q.X >= width - frame - 1 && q.X < width) Message.Result = HTRIGHT;
}

void TToolbarX::WMNCPaint(TMessage& Message) {
    TCustomControl::WMNCPaint(Message);
    if (!Floating() || !BackingImage()) return;
    TCanvas canvas;
    canvas.Attach(BackingImage());
    int frame = FloatingFrameWidth(), caption = FloatingCaptionHeight();
    int width = Width(), height = Height();
    // The frame: a raised edge outside, button face further in.
    TRect ring = Rect(0, 0, width, height);
    canvas.DrawEdge(ring, EDGE_RAISED, BF_RECT);
    canvas.Brush()->SetColor(clBtnFace);
    for (int inset = 2; inset < frame; ++inset) canvas.FrameRect(Rect(inset, inset, width - inset, height - inset));
    // The caption: its text shortened with "..." until it fits.
    TRect captionRect = CaptionRect();
    canvas.Brush()->SetColor(clActiveCaption);
    canvas.FillRect(captionRect);
    canvas.Font()->SetName("MS Sans Serif");
    canvas.Font()->SetHeight(-11);
    canvas.Font()->SetStyle(0);
    canvas.Font()->SetColor(clCaptionText);
    canvas.Brush()->SetStyle(bsClear);
    TRect textRect = captionRect;
    InflateRect(textRect, -1, 0);
    std::string text = Caption();
    if (canvas.TextWidth(text) > textRect.Width()) {
        text += "...";
        while (canvas.TextWidth(text) > textRect.Width() && text.size() >= 5) text.erase(text.size() - 4, 1);
    }
    canvas.DrawText(text, textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Pen()->SetColor(clBtnFace);
    canvas.MoveTo(frame, frame + caption - 1);
    canvas.LineTo(frame + ClientWidth(), frame + caption - 1);
    if (!m_closeButton) return;
    TRect box = CloseBoxRect();
    canvas.Brush()->SetColor(clActiveCaption);
    canvas.FrameRect(box);
    InflateRect(box, -1, -1);
    canvas.DrawFrameControl(box, DFC_CAPTION, DFCS_CAPTIONCLOSE | (m_closePushed ? DFCS_PUSHED : 0));
}

// --- Dragging ---------------------------------------------------------------------

void TToolbarX::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    TDockX* dock = DockedTo();
    if (dock && !dock->AllowDrag()) return;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* control = Controls(i);
        if (control->Visible() && !dynamic_cast<TToolbarSepX*>(control) && PtInRect(control->BoundsRect(), TPoint{X, Y}))
            return;
    }
    if (!(Shift & ssDouble)) {
        BeginMoving(X, Y, Shift & ssCtrl);
    } else if (dock) {
        SetDockedTo(nullptr);
    } else if (m_defaultDock) {
        // First in the default dock's first row.
        m_dockRow = 0;
        m_dockPos = -8;
        SetDockedTo(m_defaultDock);
    }
}

bool TToolbarX::InDockArea(const TDragState& Drag, const TDockX* Dock, TPoint Cursor) const {
    TPoint origin = Dock->ClientToScreen(TPoint{0, 0});
    TRect area = Bounds(origin.X, origin.Y, Dock->ClientWidth(), Dock->ClientHeight());
    bool vertical = DockOrientationOf(Dock) == doLeftRight;
    // An empty dock is a line: it takes a toolbar whose outline crosses it.
    if (area.Width() == 0 || area.Height() == 0) {
        if (vertical) InflateRect(area, 1, 0);
        else InflateRect(area, 0, 1);
    }
    int along = GrabShare(kDockAreaAlong, Drag.Grab.X, Drag.StartSize.X);
    int across = GrabShare(kDockAreaAcross, Drag.Grab.Y, Drag.StartSize.Y);
    if (Cursor.X < area.Left + along - kDockAreaAlong || Cursor.X > area.Right - 1 + along) return false;
    if (vertical && (Cursor.Y < area.Top || Cursor.Y >= area.Bottom)) return false;
    if (Cursor.Y < area.Top + across - kDockAreaAcross || Cursor.Y > area.Bottom - 1 + across) return false;
    TRect overlap;
    return IntersectRect(overlap, FrameFor(Drag, Drag.SizeFor(Dock), Cursor), area);
}

TRect TToolbarX::FrameFor(const TDragState& Drag, TSize Size, TPoint Cursor) const {
    // The grab point keeps its place in the outline.
    return Bounds(Cursor.X - GrabShare(Size.cx - 1, Drag.Grab.X, Drag.StartSize.X),
                  Cursor.Y - GrabShare(Size.cy - 1, Drag.Grab.Y, Drag.StartSize.Y), Size.cx, Size.cy);
}

void TToolbarX::ComputeDragTarget(TDragState& Drag, TPoint Cursor) const {
    Drag.Target = nullptr;
    if (!Drag.NoDock) {
        TComponent* form = Owner();
        for (bool vertical : {false, true}) {
            if (vertical && !m_canDockLeftRight) break;
            for (int i = 0; i < form->ComponentCount() && !Drag.Target; ++i) {
                auto* dock = dynamic_cast<TDockX*>(form->Components(i));
                if (dock && (DockOrientationOf(dock) == doLeftRight) == vertical && dock->AllowDrag() &&
                    InDockArea(Drag, dock, Cursor))
                    Drag.Target = dock;
            }
            if (Drag.Target) break;
        }
    }
    if (Drag.Target) {
        Drag.Frame = FrameFor(Drag, Drag.SizeFor(Drag.Target), Cursor);
        return;
    }
    // In the open, the outline keeps touching the work area.
    TRect area = Screen->WorkAreaRect();
    Cursor.X = std::clamp(Cursor.X, area.Left, std::max(area.Left, area.Right - 1));
    Cursor.Y = std::clamp(Cursor.Y, area.Top, std::max(area.Top, area.Bottom - 1));
    TRect frame = FrameFor(Drag, Drag.SizeFor(nullptr), Cursor);
    TRect inner = area;
    int margin = FloatingFrameWidth() + 4;
    InflateRect(inner, -margin, -margin);
    if (frame.Bottom < inner.Top) OffsetRect(frame, 0, inner.Top - frame.Bottom);
    if (frame.Top > inner.Bottom) OffsetRect(frame, 0, inner.Bottom - frame.Top);
    if (frame.Right < inner.Left) OffsetRect(frame, inner.Left - frame.Right, 0);
    if (frame.Left > inner.Right) OffsetRect(frame, inner.Right - frame.Left, 0);
    Drag.Frame = frame;
}

void TToolbarX::BeginMoving(int X, int Y, bool NoDock) {
    int frame = FloatingFrameWidth(), caption = FloatingCaptionHeight();
    TDragState drag;
    drag.Grab = Floating() ? TPoint{X + frame, Y + frame + caption} : TPoint{X, Y};
    drag.StartSize = TPoint{Width() - 1, Height() - 1};
    drag.NoDock = NoDock;
    TSize floating = ArrangeControls(false, false, m_wrapWidth, nullptr);
    drag.Candidates.push_back({nullptr, TSize{floating.cx + 2 * frame, floating.cy + 2 * frame + caption}});
    for (int i = 0; i < Owner()->ComponentCount(); ++i)
        if (auto* dock = dynamic_cast<TDockX*>(Owner()->Components(i))) {
            TSize size = dock == DockedTo() ? TSize{Width(), Height()}
                                            : ArrangeControls(false, false, m_wrapWidth, dock);
            drag.Candidates.push_back({dock, size});
        }

    bool accepted = false;
    {
        TDragOutline outline;
        TPoint cursor = ClientToScreen(TPoint{X, Y});
        auto follow = [&] {
            ComputeDragTarget(drag, cursor);
            outline.Show(drag.Frame, drag.Target ? 1 : frame);
        };
        follow();
        RunCaptureLoop(this, [&](const win::MSG& msg) {
            switch (msg.message) {
            case win::WM_KEYDOWN:
            case win::WM_KEYUP:
                // Ctrl held means no docking, at once.
                if (msg.wParam == static_cast<WPARAM>(VK_CONTROL)) {
                    drag.NoDock = msg.message == win::WM_KEYDOWN;
                    follow();
                }
                return true;
            case win::WM_MOUSEMOVE:
                cursor = CursorOf(msg, this);
                follow();
                return true;
            case win::WM_LBUTTONUP: accepted = true; return false;
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONDBLCLK: return false;
            default: return true;  // other keys, the right and middle buttons
            }
        });
    }
    if (accepted) ApplyDrag(drag);
}

void TToolbarX::ApplyDrag(const TDragState& Drag) {
    if (TDockX* dock = Drag.Target) {
        TPoint corner = dock->ScreenToClient(Drag.Frame.TopLeft());
        TRect frame = Bounds(corner.X, corner.Y, Drag.Frame.Width(), Drag.Frame.Height());
        bool vertical = DockOrientationOf(dock) == doLeftRight;
        bool before = false;
        int row = dock->RowForDrop(vertical ? (frame.Left + frame.Right) / 2 : (frame.Top + frame.Bottom) / 2, before);
        if (before) dock->OpenRowAt(row);
        m_dockRow = row;
        m_dockPos = vertical ? frame.Top : frame.Left;
        SetDockedTo(dock);
    } else {
        m_floatingRect = Drag.Frame;
        SetDockedTo(nullptr);
    }
    KeepOnWorkArea(true);
}

// --- Sizing -----------------------------------------------------------------------

std::vector<TSize> TToolbarX::FloatingWindowSizes() {
    int frame = FloatingFrameWidth(), caption = FloatingCaptionHeight();
    auto window = [&](TSize content) { return TSize{content.cx + 2 * frame, content.cy + 2 * frame + caption}; };
    // From the unwrapped line down; of the widths that give one height, the narrowest.
    TSize unwrapped = ArrangeControls(false, false, 0, nullptr);
    std::vector<TSize> sizes{window(unwrapped)};
    for (int wrap = unwrapped.cx - 1; wrap >= m_contentWidth + 8; --wrap) {
        TSize content = ArrangeControls(false, false, wrap, nullptr);
        if (content.cx < wrap) {
            wrap = content.cx + 1;  // the widths down to the result all give the result
            continue;
        }
        if (content.cx != wrap) continue;
        TSize size = window(content);
        if (sizes.back().cy == size.cy) {
            sizes.back() = size;
        } else if (std::none_of(sizes.begin(), sizes.end(),
                                [&](const TSize& s) { return s.cx == size.cx && s.cy == size.cy; })) {
            sizes.push_back(size);
        }
    }
    return sizes;
}

void TToolbarX::BeginSizing(int HitCode) {
    int frame = FloatingFrameWidth();
    std::vector<TSize> sizes = FloatingWindowSizes();
    bool horizontal = HitCode == HTLEFT || HitCode == HTRIGHT;
    auto key = [horizontal](const TSize& s) { return horizontal ? s.cx : s.cy; };
    std::stable_sort(sizes.begin(), sizes.end(), [&](const TSize& a, const TSize& b) { return key(a) > key(b); });

    // The first move snaps back unless it goes past the neighbouring sizes' middle.
    TRect start = TrueBoundsRect();
    int current = horizontal ? start.Width() : start.Height();
    int snap = kSizingSnap;
    auto here = std::find_if(sizes.begin(), sizes.end(), [&](const TSize& s) { return key(s) == current; });
    if (here != sizes.end()) {
        if (here != sizes.begin()) snap = std::min(snap, std::abs(key(*(here - 1)) - current) - 1);
        if (here + 1 != sizes.end()) snap = std::min(snap, std::abs(key(*(here + 1)) - current) - 1);
    }
    snap = std::max(0, snap);

    TRect bounds = start;
    int newWrap = m_wrapWidth;
    bool accepted = false;
    {
        TDragOutline outline;
        outline.Show(bounds, frame);
        int previousDirection = 0;
        RunCaptureLoop(this, [&](const win::MSG& msg) {
            switch (msg.message) {
            case win::WM_MOUSEMOVE: break;
            case win::WM_LBUTTONUP: accepted = true; return false;
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONDBLCLK: return false;
            default: return true;  // all keys, the right and middle buttons
            }
            TPoint p = CursorOf(msg, this);
            int size = horizontal ? bounds.Width() : bounds.Height();
            int wanted = HitCode == HTRIGHT ? p.X - bounds.Left
                         : HitCode == HTLEFT ? bounds.Right - p.X
                         : HitCode == HTBOTTOM ? p.Y - bounds.Top
                                               : bounds.Bottom - p.Y;
            int direction = wanted > size ? 1 : wanted < size ? -1 : 0;
            if (bounds == start && wanted >= size - snap && wanted < size + snap) wanted = size;
            else if (direction != 0 && previousDirection != 0 && direction != previousDirection) wanted = size;
            if (direction != 0) previousDirection = direction;
            if (wanted == size) return true;
            const TSize* chosen = &SizeForLength(sizes, key, wanted, wanted > size);
            // The edge opposite the dragged one stays.
            TRect next = Bounds(bounds.Left, bounds.Top, chosen->cx, chosen->cy);
            if (HitCode == HTLEFT) OffsetRect(next, bounds.Right - next.Right, 0);
            if (HitCode == HTTOP) OffsetRect(next, 0, bounds.Bottom - next.Bottom);
            if (next != bounds) {
                bounds = next;
                outline.Show(bounds, frame);
            }
            // The content of that window is its width less the frame on both sides.
            newWrap = chosen->cx - 2 * frame;
            return true;
        });
    }
    if (!accepted) return;
    m_wrapWidth = newWrap;
    m_floatingRect = bounds;
    PlaceAt(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    ArrangeControls(true, true, m_wrapWidth, nullptr);
    KeepOnWorkArea(true);
}

// --- The close box ----------------------------------------------------------------

void TToolbarX::TrackCloseBox() {
    bool close = false;
    {
        struct TUnpush {
            TToolbarX* Bar;
            ~TUnpush() {
                Bar->m_closePushed = false;
                Bar->Invalidate();
            }
        } unpush{this};
        m_closePushed = true;
        Invalidate();
        TRect box = CloseBoxRect();
        RunCaptureLoop(this, [&](const win::MSG& msg) {
            switch (msg.message) {
            case win::WM_MOUSEMOVE: {
                bool inside = PtInRect(box, ScreenToWindow(CursorOf(msg, this)));
                if (inside != m_closePushed) {
                    m_closePushed = inside;
                    Invalidate();
                }
                return true;
            }
            case win::WM_LBUTTONUP: close = m_closePushed; return false;
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONDBLCLK: return false;
            default: return true;
            }
        });
    }
    if (close) CloseFloating();
}

void TToolbarX::CloseFloating() {
    SetVisible(false);
    if (OnClose) OnClose(this);
}
