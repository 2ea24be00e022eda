/*
 * Implements a splitter panel that resizes one of two neighbouring aligned controls. The property
 * setters keep ControlFirst, ControlSecond and the focused control subscribed to free
 * notifications, and Notification clears any of them that is freed. SplitKind reads the controls'
 * alignments to decide which control changes size and whether a height or a width moves, which
 * also picks the cursor. A drag runs MouseDown, then MouseMove, then MouseUp or a cancel: the
 * first records the grab point and limits, borrows the hint setting and the focused control's
 * OnKeyDown, and draws the line. MouseMove clamps and redraws the line, and the release resizes
 * the control and gives everything back.
 */
#include "controls/ExSplitter.h"

#include <algorithm>

#include "ui/DragOverlay.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

namespace {

bool TopOrBottom(TAlign Align) { return Align == alTop || Align == alBottom; }
bool LeftOrRight(TAlign Align) { return Align == alLeft || Align == alRight; }
bool NoneOrClient(TAlign Align) { return Align == alNone || Align == alClient; }
// Kinds 1 and 2 resize a top or bottom control, so the line lies across the parent and a height
// changes.
bool Horizontal(int Kind) { return Kind == 1 || Kind == 2; }  // the line runs across, a height changes

}  // namespace

TExSplitter::TExSplitter(TComponent* Owner) : TCustomPanel(Owner) {
    // csAcceptsControls lets other controls be dropped onto the splitter like any panel; the
    // default 185 x 3 shape suits an alTop or alBottom splitter.
    m_controlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
    SetBevelInner(bvNone);
    SetBevelOuter(bvRaised);
    SetBevelWidth(1);
    SetBorderStyle(bsNoBorder);
    SetColor(clBtnFace);
    SetBounds(Left(), Top(), 185, 3);
}

TExSplitter::~TExSplitter() {
    // A splitter freed mid-drag still restores the hint setting and the borrowed OnKeyDown
    // handler.
    if (m_dragging) CancelDrag();
}

// --- Properties -------------------------------------------------------------------

void TExSplitter::SetControlFirst(TControl* Value) {
    // The cursor is refreshed even when the control is unchanged, since its alignment may have
    // changed since the last call.
    if (Value != m_controlFirst) {
        TControl* former = m_controlFirst;
        // Neither itself nor a form can stand beside the splitter.
        m_controlFirst = (Value == this || dynamic_cast<TCustomForm*>(Value)) ? nullptr : Value;
        if (m_controlFirst) FreeNotification(m_controlFirst);
        ReleaseReference(former);
    }
    UpdateCursor();
}

void TExSplitter::SetControlSecond(TControl* Value) {
    if (Value != m_controlSecond) {
        TControl* former = m_controlSecond;
        m_controlSecond = (Value == this || dynamic_cast<TCustomForm*>(Value)) ? nullptr : Value;
        if (m_controlSecond) FreeNotification(m_controlSecond);
        ReleaseReference(former);
    }
    UpdateCursor();
}

// The same component may be held as ControlFirst, ControlSecond and the key control at once. This
// checks the fields after they have been reassigned, so callers must clear or replace the field
// before calling it.
void TExSplitter::ReleaseReference(TComponent* Former) {
    // One subscription serves every reference to a component: it goes with the last.
    if (Former && Former != m_controlFirst && Former != m_controlSecond && Former != m_keyControl)
        RemoveFreeNotification(Former);
}

void TExSplitter::SetAlign(TAlign Value) {
    // Only a splitter coming from alNone or alClient is reshaped to 3 pixels. One that already had
    // a side keeps the thickness it was given, and a stream being read keeps its stored size.
    const bool sided = TopOrBottom(Align()) || LeftOrRight(Align());
    TControl::SetAlign(Value);
    if (!sided && !(ComponentState() & csReading)) {
        if (TopOrBottom(Value)) SetHeight(3);
        else if (LeftOrRight(Value)) SetWidth(3);
    }
    if (!m_controlFirst && !m_controlSecond) FindControlFirst();
}

void TExSplitter::SetLimitOffset(int Value) {
    m_topLeftLimit = Value;
    m_bottomRightLimit = Value;
}

// Probes the pixel just outside the edge the splitter is aligned to. For example, alTop with Top =
// 50 looks at (Left, 49), and the first other control whose bounds hold that point becomes
// ControlFirst.
void TExSplitter::FindControlFirst() {
    TWinControl* parent = Parent();
    if (!parent) return;
    TPoint beside;
    switch (Align()) {
    case alTop: beside = Point(Left(), Top() - 1); break;
    case alBottom: beside = Point(Left(), Top() + Height()); break;
    case alLeft: beside = Point(Left() - 1, Top()); break;
    case alRight: beside = Point(Left() + Width(), Top()); break;
    default: return;
    }
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        if (control != this && PtInRect(control->BoundsRect(), beside)) {
            SetControlFirst(control);
            return;
        }
    }
}

void TExSplitter::Loaded() {
    TCustomPanel::Loaded();
    UpdateCursor();
}

void TExSplitter::Notification(TComponent* Component, TOperation Operation) {
    TCustomPanel::Notification(Component, Operation);
    // The checks are not exclusive, because one component may sit in several fields.
    if (Operation != TOperation::opRemove) return;
    if (Component == m_controlFirst) m_controlFirst = nullptr;
    if (Component == m_controlSecond) m_controlSecond = nullptr;
    if (Component == m_keyControl) m_keyControl = nullptr;
}

// --- The kind of split --------------------------------------------------------------

int TExSplitter::SplitKind() const {
    // For example, ControlFirst at alTop and ControlSecond at alClient give kind 1 when the
    // splitter is also alTop. With no second control, the second alignment counts as alNone.
    if (!m_controlFirst) return 0;
    const TAlign first = m_controlFirst->Align();
    const TAlign second = m_controlSecond ? m_controlSecond->Align() : alNone;
    int kind = 0;
    if (TopOrBottom(first) && NoneOrClient(second)) kind = 1;
    else if (first == alClient && TopOrBottom(second)) kind = 2;
    else if (LeftOrRight(first) && NoneOrClient(second)) kind = 3;
    else if (first == alClient && LeftOrRight(second)) kind = 4;
    // The splitter follows the control it resizes: on another side it splits nothing.
    if (kind != 0 && ResizedControl(kind)->Align() != Align()) kind = 0;
    return kind;
}

TControl* TExSplitter::ResizedControl(int Kind) const {
    return (Kind == 1 || Kind == 3) ? m_controlFirst : m_controlSecond;
}

void TExSplitter::UpdateCursor() {
    const int kind = SplitKind();
    SetCursor(kind == 0 ? crDefault : Horizontal(kind) ? crVSplit : crHSplit);
}

// --- The drag -----------------------------------------------------------------------

void TExSplitter::WndProc(TMessage& Message) {
    // Releasing the button gives the capture back before the release is handled: that is
    // the end of the drag, not its loss.
    if (Message.Msg == win::WM_LBUTTONUP && m_dragging) {
        // The flag lets the WM_CAPTURECHANGED that arrives while the release is handled pass
        // without cancelling. The catch clears it on an exception, so a later capture loss still
        // cancels.
        m_releasing = true;
        try {
            TCustomPanel::WndProc(Message);
        } catch (...) {
            m_releasing = false;
            throw;
        }
        m_releasing = false;
        return;
    }
    // CancelDrag clears m_dragging before giving up the capture, so the capture change that this
    // causes does not cancel a second time.
    if (Message.Msg == win::WM_CAPTURECHANGED && m_dragging && !m_releasing) CancelDrag();
    TCustomPanel::WndProc(Message);
}

void TExSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || IsDesigning() || m_dragging) return;
    m_kind = SplitKind();
    TWinControl* parent = Parent();
    TCustomForm* form = ParentForm();
    // The line is drawn on the form, so a splitter with no split, no parent or no form starts no
    // drag.
    if (m_kind == 0 || !parent || !form) return;

    m_dragging = true;
    m_savedShowHint = Application->ShowHint();
    Application->SetShowHint(false);
    SetMouseCapture(true);
    // The focused control, or else the form, receives the keys during the drag. Its handler is
    // replaced so Esc can cancel, and it is watched so a freed one is cleared.
    m_keyControl = form->ActiveControl() ? form->ActiveControl() : form;
    FreeNotification(m_keyControl);
    m_savedKeyDown = m_keyControl->OnKeyDown;
    m_keyControl->OnKeyDown = [this](TObject* Sender, win::WORD& Key, TShiftState KeyShift) {
        SplitterKeyDown(Sender, Key, KeyShift);
    };
    // The limits become bounds on the splitter's own edges, given relative to where it stands now.
    m_grab = Point(X, Y);
    // The limits in the splitter's own coordinates.
    m_minPoint = Point(m_topLeftLimit - Left(), m_topLeftLimit - Top());
    m_maxPoint = Point(parent->ClientWidth() - m_bottomRightLimit - Left(),
                       parent->ClientHeight() - m_bottomRightLimit - Top());
    m_overlay = std::make_unique<TDragOverlay>(form);
    // The line starts at the splitter's centre, in screen coordinates.
    m_lastLine = ClientToScreen(Point(Width() / 2, Height() / 2));
    m_overlay->InvertRect(LineRect(m_lastLine));
}

bool TExSplitter::AllowChange(int X, int Y) {
    bool allow = true;
    if (OnPosChanging) OnPosChanging(this, X, Y, allow);
    return allow;
}

TPoint TExSplitter::Clamped(TPoint P) const {
    // P.X - m_grab.X is how far the splitter's left edge would move. For example, with Left = 100,
    // the limit 20 and grab.X = 1, X = -90 would move it 91 pixels. The minimum is -80, so P.X
    // becomes -79 and the left edge stops at 20.
    if (P.X - m_grab.X < m_minPoint.X) P.X = m_grab.X + m_minPoint.X;
    else if (P.X + Width() - m_grab.X > m_maxPoint.X) P.X = m_maxPoint.X + m_grab.X - Width();
    if (P.Y - m_grab.Y < m_minPoint.Y) P.Y = m_grab.Y + m_minPoint.Y;
    else if (P.Y + Height() - m_grab.Y > m_maxPoint.Y) P.Y = m_maxPoint.Y + m_grab.Y - Height();
    return P;
}

TPoint TExSplitter::LastLineInSplitter() const {
    return ScreenToClient(m_lastLine);
}

void TExSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomPanel::MouseMove(Shift, X, Y);
    if (!m_dragging || !MouseCapture()) return;
    // A refused move leaves the line where it stands.
    if (!AllowChange(X, Y)) {
        SetRefused(true);
        return;
    }
    const TPoint p = Clamped(Point(X, Y));
    // The move counts as refused when the clamp changed the coordinate across the line, which
    // shows crNoDrop.
    SetRefused(Horizontal(m_kind) ? p.Y != Y : p.X != X);
    MoveLine(p);
}

TRect TExSplitter::LineRect(TPoint ScreenPos) const {
    TCustomForm* form = ParentForm();
    const TPoint pos = form->ScreenToClient(ScreenPos);
    const TPoint origin = form->ScreenToClient(ClientToScreen(Point(0, 0)));
    const int thickness = Horizontal(m_kind) ? Height() : Width();
    // A thin splitter still gets a 2-pixel line; a thicker one gets its thickness less 2. For
    // example, an 8-pixel splitter gives 6.
    const int pen = thickness < 4 ? 2 : thickness - 2;
    if (Horizontal(m_kind)) return Rect(origin.X, pos.Y - pen / 2, origin.X + Width(), pos.Y - pen / 2 + pen);
    return Rect(pos.X - pen / 2, origin.Y, pos.X - pen / 2 + pen, origin.Y + Height());
}

// SplitterPos is the clamped mouse point. Subtracting the grab offset and adding half the size
// puts the line where the splitter's centre would lie.
void TExSplitter::MoveLine(TPoint SplitterPos) {
    TPoint line = ClientToScreen(
        Point(SplitterPos.X + Width() / 2 - m_grab.X, SplitterPos.Y + Height() / 2 - m_grab.Y));
    // Only the coordinate across the line counts, held within the parent's client area.
    const TPoint parentTopLeft = Parent()->ClientToScreen(Point(0, 0));
    if (Horizontal(m_kind)) {
        line.X = m_lastLine.X;
        line.Y = std::clamp(line.Y, parentTopLeft.Y, parentTopLeft.Y + Parent()->ClientHeight());
        // An unchanged position returns before drawing, because inverting the same rectangle twice
        // would leave the line erased.
        if (line.Y == m_lastLine.Y) return;
    } else {
        line.Y = m_lastLine.Y;
        line.X = std::clamp(line.X, parentTopLeft.X, parentTopLeft.X + Parent()->ClientWidth());
        if (line.X == m_lastLine.X) return;
    }
    // Inverting the same rectangle a second time restores what lay under it.
    m_overlay->InvertRect(LineRect(m_lastLine));  // erases the old line
    m_overlay->InvertRect(LineRect(line));
    m_lastLine = line;
}

void TExSplitter::SetRefused(bool Refused) {
    if (Refused == m_refused) return;
    m_refused = Refused;
    Screen->SetCursor(Refused ? crNoDrop : crDefault);
}

void TExSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (m_dragging) EndDrag(X, Y);
    TCustomPanel::MouseUp(Button, Shift, X, Y);
}

// Takes the line away and gives back what the drag borrowed.
void TExSplitter::StopDragging() {
    // m_keyControl is kept in a local and cleared before ReleaseReference, so its subscription is
    // dropped unless it is still ControlFirst or ControlSecond.
    m_dragging = false;
    m_overlay.reset();
    SetRefused(false);
    Application->SetShowHint(m_savedShowHint);
    if (TWinControl* keyControl = m_keyControl) {
        keyControl->OnKeyDown = m_savedKeyDown;
        m_keyControl = nullptr;
        ReleaseReference(keyControl);
    }
    m_savedKeyDown = nullptr;
}

void TExSplitter::CancelDrag() {
    StopDragging();
    SetMouseCapture(false);
}

void TExSplitter::EndDrag(int X, int Y) {
    // A refused release falls back on the last drawn line, taken in the splitter's coordinates
    // before StopDragging ends the drag.
    const bool allowed = AllowChange(X, Y);
    const TPoint lastLine = LastLineInSplitter();
    StopDragging();
    ResizeControl(Clamped(allowed ? Point(X, Y) : lastLine));
    if (OnPosChanged) OnPosChanged(this);
}

void TExSplitter::ResizeControl(TPoint P) {
    TControl* control = ResizedControl(m_kind);
    TWinControl* parent = Parent();
    // The controls may have been freed during the drag, and Notification will have cleared them.
    if (!control || !parent || !m_controlFirst) return;  // a control freed during the drag
    // Both the point and the grab are negated for a right or bottom control. For example, with the
    // splitter dragged 20 pixels down (P.Y = 21, grab.Y = 1), the change becomes -21 - (-1) = -20,
    // so a 100-pixel bottom control shrinks to 80.
    TPoint grab = m_grab;
    // On the right or bottom side a move toward the edge makes the control smaller.
    if (m_controlFirst->Align() == alRight || (m_controlSecond && m_controlSecond->Align() == alRight)) {
        P.X = -P.X;
        grab.X = -grab.X;
    }
    if (m_controlFirst->Align() == alBottom || (m_controlSecond && m_controlSecond->Align() == alBottom)) {
        P.Y = -P.Y;
        grab.Y = -grab.Y;
    }
    const bool height = Horizontal(m_kind);
    const int room = height ? parent->ClientHeight() - Height() : parent->ClientWidth() - Width();
    int size = (height ? control->Height() : control->Width()) + (height ? P.Y - grab.Y : P.X - grab.X);
    // The size is kept at least 1 and below the parent's room less the splitter. When room is 3 or
    // less, room - 3 falls under 1 and nothing is resized.
    if (size <= 0) size = 1;
    if (size >= room) size = room - 3;
    // A parent with no room to give leaves the control as it is.
    if (size < 1) return;
    // Alignment is held off while the size is set and turned back on even if setting it throws.
    parent->DisableAlign();
    try {
        if (height) control->SetHeight(size);
        else control->SetWidth(size);
    } catch (...) {
        parent->EnableAlign();
        throw;
    }
    parent->EnableAlign();
}

void TExSplitter::SplitterKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift) {
    // Esc cancels the drag, and setting Key to 0 keeps the key from the saved handler. Other keys
    // go on to the handler that was there before the drag.
    if (Key == VK_ESCAPE) {
        CancelDrag();
        Key = 0;
        return;
    }
    if (m_savedKeyDown) m_savedKeyDown(Sender, Key, Shift);
}

void RegisterExSplitterClasses() {
    // Registering twice is a no-op.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // LimitOffset reads as TopLeftLimit and is never stored. An older stream that still has it
    // sets both limits.
    TClassRegistrar<TExSplitter>("TExSplitter", "TCustomPanel")
        .Creatable()
        .Component<TControl>("ControlFirst", "TControl", &TExSplitter::ControlFirst, &TExSplitter::SetControlFirst)
        .Component<TControl>("ControlSecond", "TControl", &TExSplitter::ControlSecond, &TExSplitter::SetControlSecond)
        .Enum("Align", "TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}, &TControl::Align,
              &TExSplitter::SetAlign)
        .Default(alNone)
        .Integer("TopLeftLimit", &TExSplitter::TopLeftLimit, &TExSplitter::SetTopLeftLimit)
        .Default(20)
        .Integer("BottomRightLimit", &TExSplitter::BottomRightLimit, &TExSplitter::SetBottomRightLimit)
        .Default(20)
        .Integer("LimitOffset", &TExSplitter::TopLeftLimit, &TExSplitter::SetLimitOffset)
        .StoredWhen([](TExSplitter*) { return false; })
        .Event("OnPosChanged", &TExSplitter::OnPosChanged)
        .Event("OnPosChanging", &TExSplitter::OnPosChanging);
}
