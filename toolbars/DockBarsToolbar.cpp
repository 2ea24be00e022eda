// TToolbarX: moving between docks and the floating window, the layout of its controls
// in a line or in wrapped lines, its painting, and keeping floating toolbars with the
// form's state through hooks shared by all toolbars of a form.
#include <algorithm>
#include <climits>
#include <optional>

#include "toolbars/DockBars.h"
#include "ui/Forms.h"

namespace {

// One subclassing of a window shared by the toolbars of a form, counted: the first
// toolbar installs it (and the hook on the application window), the last one removes it.
struct THookEntry {
    // Entries are matched by Key and Control together, so the same window can carry hooks under
    // different keys.
    int Key;
    TWinControl* Control;
    // Counts the toolbars sharing this entry; the hooks are removed only when it drops to zero.
    int References;
    // Handle returned by AddMessageHook, kept so that RemoveWndProcHook can take the same hook
    // off.
    int HookId;
    // Stays 0 when no main-window hook was given, and RemoveWndProcHook only unhooks when it is
    // nonzero.
    int MainHookId;
};

constexpr int kFormHookKey = 0;

// A function-local static, so the list exists before the first toolbar is constructed.
std::vector<THookEntry>& HookList() {
    static std::vector<THookEntry> list;
    return list;
}

// For a key and control already listed, only the count goes up. The mainHook and procedure passed
// by later callers are dropped, so the first caller's lambdas stay in effect.
void InstallWndProcHook(int key, TWinControl* control, TWindowHook mainHook, TMessageHook procedure) {
    for (THookEntry& entry : HookList())
        if (entry.Key == key && entry.Control == control) {
            ++entry.References;
            return;
        }
    THookEntry entry{key, control, 1, control->AddMessageHook(std::move(procedure)), 0};
    // An empty mainHook leaves MainHookId at 0.
    if (mainHook) entry.MainHookId = Application->HookMainWindow(std::move(mainHook));
    HookList().push_back(entry);
}

void RemoveWndProcHook(int key, TWinControl* control) {
    auto& list = HookList();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const THookEntry& e) { return e.Key == key && e.Control == control; });
    // A pair that was never installed is ignored. A still-shared entry only loses one reference
    // and keeps its hooks.
    if (it == list.end() || --it->References > 0) return;
    // A form on its way out takes its hooks with it.
    if (!control->IsDestroying()) control->RemoveMessageHook(it->HookId);
    if (it->MainHookId) Application->UnhookMainWindow(it->MainHookId);
    list.erase(it);
}

// Walks up from the control itself through its parents, so a toolbar counts as inside itself. A
// null control yields false.
bool InsideToolbar(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent())
        if (dynamic_cast<const TToolbarX*>(c)) return true;
    return false;
}

// Stops at the nearest enclosing toolbar and reports it floating when it has no dock for a parent.
bool InsideFloatingToolbar(const TControl* control) {
    for (const TControl* c = control; c; c = c->Parent())
        if (auto* bar = dynamic_cast<const TToolbarX*>(c)) return !bar->DockedTo();
    return false;
}

// The form's own messages: a toolbar's control holding the focus keeps the form from
// taking it back on activation; a form shown, hidden or minimised takes its floating
// toolbars along.
void FormWindowProcedure(TCustomForm* form, TMessage& message, const TWndMethod& next) {
    // Returning without calling next swallows the message, so the form never handles this
    // activation or focus.
    if ((message.Msg == win::WM_ACTIVATE || message.Msg == win::WM_SETFOCUS) && InsideToolbar(form->ActiveControl()))
        return;
    // Runs before the form's own handling, using the application's current activation as the Show
    // flag.
    if (message.Msg == win::WM_WINDOWPOSCHANGED) ShowHideFloatingToolbars(form, Application->Active());
    next(message);
}

// The application's activation: floating toolbars show only while it is active.
bool MainWindowHook(TCustomForm* form, TMessage& message) {
    // Returns false on every path, so activation messages still reach the application window's
    // other handlers.
    if (message.Msg != CM_ACTIVATE && message.Msg != CM_DEACTIVATE) return false;
    bool activating = message.Msg == CM_ACTIVATE;
    if (activating) {
        TWinControl* active = Screen->ActiveControl();
        // Raises the form only when the control with the focus is the form's own and sits in a
        // floating toolbar.
        if (active && form->ContainsControl(active) && InsideFloatingToolbar(active)) form->BringToFront();
    }
    ShowHideFloatingToolbars(form, activating);
    return false;
}

}  // namespace

// A floating toolbar is hidden when the application is inactive, the form is invisible, or the
// form is minimised. Docked toolbars are always given false. For example, with Show true but the
// form minimised, hide is true and only floating bars go off screen.
void ShowHideFloatingToolbars(TCustomForm* Form, bool Show) {
    if (Form->IsDestroying()) return;
    bool hide = !Show || !Form->Visible() || Form->WindowState() == wsMinimized;
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* bar = dynamic_cast<TToolbarX*>(Form->Components(i))) bar->SetHiddenOffScreen(!bar->DockedTo() && hide);
}

// The float parent is a plain child window with no extended styles; it only hosts toolbars that
// are floating.
void TFloatParent::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    Params.Style = WS_CHILD;
    Params.ExStyle = 0;
}

// --- Life -------------------------------------------------------------------------

TToolbarX::TToolbarX(TComponent* Owner) : TCustomControl(Owner) {
    m_hostForm = dynamic_cast<TCustomForm*>(Owner);
    // Owner must be a form, since the float parent, the hooks and the floating-toolbar handling
    // all work through it.
    if (!m_hostForm) throw EInvalidOperation("TToolbarX must be owned by a form");
    m_controlStyle = csAcceptsControls | csClickEvents | csDoubleClicks | csSetCaption;
    {
        // While this lock is held, ArrangeControls returns at once, so the setup below lays
        // nothing out. The single layout happens after the scope closes.
        TCounterScope lock(m_arrangeControlsLock);
        m_floatParent = new TFloatParent(m_hostForm);
        // Lets Notification clear m_floatParent if the float parent is freed first.
        FreeNotification(m_floatParent);
        m_floatParent->SetParent(m_hostForm);
        TCustomForm* form = m_hostForm;
        InstallWndProcHook(
            kFormHookKey, form, [form](TMessage& message) { return MainWindowHook(form, message); },
            [form](TMessage& message, const TWndMethod& next) { FormWindowProcedure(form, message, next); });
        // Starts hidden off screen until Loaded or an activation change calls
        // ShowHideFloatingToolbars.
        m_hiddenOffScreen = true;
        UpdateContentSizes();
        SetColor(clBtnFace);
        // A new toolbar starts floating on the float parent.
        SetDockedTo(nullptr);
    }
    ArrangeControls(true, true, m_wrapWidth, DockedTo());
}

TToolbarX::~TToolbarX() {
    // Called first, so that SetParent and ArrangeControls see IsDestroying and skip their
    // dock-list and layout work during teardown.
    Destroying();
    // Out of the dock's list, unless the dock and its list go too.
    if (TDockX* dock = DockedTo(); dock && !dock->IsDestroying()) dock->UpdateDockList(false, this, false);
    // Drops this toolbar's reference; the last toolbar of the form removes the form and
    // application hooks.
    RemoveWndProcHook(kFormHookKey, m_hostForm);
}

void TToolbarX::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // Only a floating toolbar gets popup styles; docked ones keep the inherited child-window
    // parameters.
    if (Floating()) {
        // A tool window above the form that never takes the activation from it.
        Params.Style = win::WS_POPUP;
        Params.ExStyle = win::WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    }
}

void TToolbarX::Notification(TComponent* Component, TOperation Operation) {
    TCustomControl::Notification(Component, Operation);
    // Only removals matter: the pointers are cleared so they never refer to a freed dock or float
    // parent.
    if (Operation != TOperation::opRemove) return;
    if (Component == m_defaultDock) m_defaultDock = nullptr;
    if (Component == m_floatParent) m_floatParent = nullptr;
}

void TToolbarX::Loaded() {
    TCustomControl::Loaded();
    // A floating toolbar's stored position is relative to the form's client area. It is converted
    // to screen coordinates and then moved so the whole window lies on the work area.
    if (!DockedTo()) {
        // Stored on the form's surface: to the screen, and wholly onto the work area.
        TPoint screen = m_hostForm->ClientToScreen(TPoint{Left(), Top()});
        PlaceAt(screen.X, screen.Y, Width(), Height());
        KeepOnWorkArea(false);
    }
    // Sorts the controls by their loaded positions, so layout order follows where they were
    // placed.
    SortOrderList();
    ArrangeControls(true, true, m_wrapWidth, DockedTo());
    ShowHideFloatingToolbars(m_hostForm, Application->Active());
}

// --- Properties -------------------------------------------------------------------

TDockX* TToolbarX::DockedTo() const {
    // Docked only while the parent is a TDockX; on the float parent this yields null.
    return dynamic_cast<TDockX*>(Parent());
}

void TToolbarX::SetCloseButton(bool Value) {
    if (Value == m_closeButton) return;
    m_closeButton = Value;
    Invalidate();  // the close box and the caption's width
}

void TToolbarX::SetDefaultDock(TDockX* Value) {
    if (Value == m_defaultDock) return;
    // Moves the free notification from the old default dock to the new one, so Notification clears
    // only the dock still referenced.
    if (m_defaultDock) RemoveFreeNotification(m_defaultDock);
    m_defaultDock = Value;
    if (Value) FreeNotification(Value);
}

void TToolbarX::SetDockRow(int Value) {
    if (Value == m_dockRow) return;
    m_dockRow = Value;
    // A change of row or position means the dock re-lays out all its toolbars.
    if (TDockX* dock = DockedTo()) dock->ArrangeToolbars();
}

void TToolbarX::SetDockPos(int Value) {
    if (Value == m_dockPos) return;
    m_dockPos = Value;
    if (TDockX* dock = DockedTo()) dock->ArrangeToolbars();
}

void TToolbarX::SetDockedTo(TDockX* Value) {
    TDockX* old = DockedTo();
    bool differs = Value != old;
    // The changing and changed events fire only when the dock actually differs.
    if (differs && OnDockChanging) OnDockChanging(this);
    std::optional<TCounterScope> newDockLock;
    // The new dock's arrange lock is held until just before its ArrangeToolbars call below.
    if (Value) newDockLock.emplace(Value->m_arrangeLock);
    // The window is made anew for its new parent; hidden meanwhile, it stays listed in
    // the old dock until it leaves it.
    bool hidden = false;
    if (differs && Visible()) {
        // While m_dockingCount is nonzero, SetVisible leaves the dock lists alone and SetParent
        // still treats the toolbar as listed.
        ++m_dockingCount;
        try {
            std::optional<TCounterScope> oldDockLock;
            if (old) oldDockLock.emplace(old->m_arrangeLock);
            SetVisible(false);
        } catch (...) {
            // Undoes the count if hiding fails, so later SetVisible calls update dock lists again.
            --m_dockingCount;
            throw;
        }
        hidden = true;
    }
    // Runs at most once, because the hidden flag is cleared first. The count is dropped before
    // SetVisible(true), so that call adds the toolbar to its new dock's list.
    auto showAgain = [this, &hidden] {
        if (!hidden) return;
        hidden = false;
        --m_dockingCount;
        SetVisible(true);
    };
    try {
        if (Value) {
            // First pass: places the controls for the target's orientation without resizing the
            // window, before the window is reparented.
            if (Parent()) ArrangeControls(true, false, m_wrapWidth, Value);
            if (Parent() != Value) {
                TCounterScope lock(m_arrangeControlsLock);
                SetParent(Value);
            }
            // Second pass: lays out and resizes the toolbar for its new dock.
            ArrangeControls(true, true, m_wrapWidth, Value);
        } else {
            // The first float uses the current bounds plus the frame, moved to the origin. For
            // example, true bounds (100,50,300,80) with frame 4 and caption 15 become
            // (96,50,304,103), then (0,0,208,53).
            if (IsRectEmpty(m_floatingRect)) {
                m_floatingRect = AddFloatingFrame(TrueBoundsRect());
                OffsetRect(m_floatingRect, -m_floatingRect.Left, -m_floatingRect.Top);
            }
            if (Parent()) ArrangeControls(true, false, m_wrapWidth, nullptr);
            {
                TCounterScope lock(m_arrangeControlsLock);
                // Reparents only when not already floating, so a floating toolbar is just moved to
                // its remembered floating rectangle.
                if (!Floating()) SetParent(m_floatParent);
                PlaceAt(m_floatingRect.Left, m_floatingRect.Top, m_floatingRect.Width(), m_floatingRect.Height());
            }
            ArrangeControls(true, true, m_wrapWidth, nullptr);
        }
        newDockLock.reset();
        if (Value) Value->ArrangeToolbars();
    } catch (...) {
        showAgain();
        throw;
    }
    showAgain();
    if (differs && OnDockChanged) OnDockChanged(this);
}

// Placing the toolbar on its owning form really places it on the float parent. A null parent
// passes the check below.
void TToolbarX::SetParent(TWinControl* Parent) {
    if (Parent && Parent == Owner()) Parent = m_floatParent;
    if (Parent && !dynamic_cast<TDockX*>(Parent) && !dynamic_cast<TFloatParent*>(Parent))
        throw EInvalidOperation("TToolbarX can only be placed on a TDockX or directly on the form");
    if (Parent == this->Parent()) return;
    // During destruction the parent changes with no events and no dock-list updates.
    if (IsDestroying()) {
        TCustomControl::SetParent(Parent);
        return;
    }
    if (OnRecreating) OnRecreating(this);
    // Counts as listed when visible or when hidden only for the length of a SetDockedTo call. The
    // old dock unlists it and the new dock lists it with that flag.
    bool listed = Visible() || m_dockingCount > 0;
    if (TDockX* old = DockedTo()) old->UpdateDockList(false, this, listed);
    TCustomControl::SetParent(Parent);
    if (TDockX* dock = DockedTo()) dock->UpdateDockList(true, this, listed);
    if (OnRecreated) OnRecreated(this);
}

void TToolbarX::SetVisible(bool Value) {
    // Only a real change outside a docking move updates the dock's list, and only when docked.
    if (Value != Visible() && m_dockingCount == 0)
        if (TDockX* dock = DockedTo()) dock->UpdateDockList(Value, this, Value);
    TCustomControl::SetVisible(Value);
}

// --- Geometry ---------------------------------------------------------------------

void TToolbarX::SetBounds(int Left, int Top, int Width, int Height) {
    // Every bounds change records the left edge that TrueBoundsRect reports.
    m_rememberedLeft = Left;
    TCustomControl::SetBounds(Left, Top, Width, Height);
}

void TToolbarX::PlaceAt(int Left, int Top, int Width, int Height) {
    // The window keeps its true place also while it is hidden off screen: it is hidden
    // rather than moved away.
    m_rememberedLeft = Left;
    SetBounds(Left, Top, Width, Height);
}

// Combines the remembered left edge with the current top and size.
TRect TToolbarX::TrueBoundsRect() const {
    return Bounds(m_rememberedLeft, Top(), Width(), Height());
}

void TToolbarX::SetHiddenOffScreen(bool Value) {
    m_hiddenOffScreen = Value;
    UpdatePopupShown();
}

// Docked toolbars are left alone. With OnlyWhenOff set, a toolbar overlapping the work area at all
// stays where it is; otherwise it is moved wholly inside.
void TToolbarX::KeepOnWorkArea(bool OnlyWhenOff) {
    if (DockedTo()) return;
    const TRect area = Screen->WorkAreaRect();
    TRect bounds = TrueBoundsRect();
    TRect overlap;
    if (OnlyWhenOff && IntersectRect(overlap, bounds, area)) return;
    bounds = MoveRectInside(bounds, area);
    PlaceAt(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

int TToolbarX::FloatingFrameWidth() {
    return GetSystemMetrics(SM_CXFRAME);
}

int TToolbarX::FloatingCaptionHeight() {
    return GetSystemMetrics(SM_CYSMCAPTION);
}

// Widens the content by the frame on both sides. The height gets two frames plus the small
// caption, and the top edge stays where it was.
TRect TToolbarX::AddFloatingFrame(const TRect& Content) {
    int frame = FloatingFrameWidth();
    return Rect(Content.Left - frame, Content.Top, Content.Right + frame,
                Content.Bottom + 2 * frame + FloatingCaptionHeight());
}

TRect TToolbarX::ClientRect() const {
    // When floating, the frame and caption are taken off the window size, clamped at zero so a
    // tiny window never yields a negative rectangle.
    if (!Floating()) return Rect(0, 0, Width(), Height());
    int frame = FloatingFrameWidth();
    return Rect(0, 0, std::max(0, Width() - 2 * frame), std::max(0, Height() - 2 * frame - FloatingCaptionHeight()));
}

void TToolbarX::BoundsChanged(const TRect& Old) {
    TCustomControl::BoundsChanged(Old);
    // The dock's picture is tiled from the dock's parent: a moved toolbar shows it anew.
    TDockX* dock = DockedTo();
    if (dock && (Old.Left != Left() || Old.Top != Top()) && !dock->Background()->Empty()) Invalidate();
}

// --- Layout -----------------------------------------------------------------------

void TToolbarX::UpdateOrderList(TControl* Control, bool Inserting) {
    // Any earlier entry for the control is removed first, so the list holds no duplicates. An
    // insert always goes to the end.
    m_orderList.erase(std::remove(m_orderList.begin(), m_orderList.end(), Control), m_orderList.end());
    if (Inserting) m_orderList.push_back(Control);
}

void TToolbarX::SortOrderList() {
    bool vertical = DockOrientationOf(DockedTo()) == doLeftRight;
    // Toolbars on left or right docks sort by Top, all others by Left. The stable sort keeps the
    // earlier order for controls at equal coordinates.
    std::stable_sort(m_orderList.begin(), m_orderList.end(), [vertical](const TControl* a, const TControl* b) {
        return vertical ? a->Top() < b->Top() : a->Left() < b->Left();
    });
}

void TToolbarX::UpdateContentSizes() {
    // 8 is the least content size. Separators and hidden controls do not count, and each thickness
    // adds that orientation's cross margins.
    m_contentHeight = m_contentWidth = 8;
    for (const TControl* control : m_orderList)
        if (control->Visible() && !dynamic_cast<const TToolbarSepX*>(control)) {
            m_contentHeight = std::max(m_contentHeight, control->Height());
            m_contentWidth = std::max(m_contentWidth, control->Width());
        }
    const TToolbarMargins& horz = ToolbarMargins[doTopBottom];
    const TToolbarMargins& vert = ToolbarMargins[doLeftRight];
    m_horzThickness = m_contentHeight + horz.CrossStart + horz.CrossEnd;
    m_vertThickness = m_contentWidth + vert.CrossStart + vert.CrossEnd;
}

// A group runs up to and including a separator, whose size is not added to the group. For example,
// A(20 wide), B(30), separator, C(40) gives groups {A,B,separator} of width 50 and {C} of width
// 40.
std::vector<TToolbarX::TControlGroup> TToolbarX::BuildGroups() const {
    std::vector<TControlGroup> groups;
    TControlGroup group;
    for (TControl* control : m_orderList) {
        if (!control->Visible()) continue;
        group.Controls.push_back(control);
        if (dynamic_cast<TToolbarSepX*>(control)) {
            groups.push_back(std::move(group));
            group = TControlGroup{};
            continue;
        }
        group.Width += control->Width();
        group.Height += control->Height();
    }
    if (!group.Controls.empty()) groups.push_back(std::move(group));
    return groups;
}

TSize TToolbarX::ArrangeControls(bool Moving, bool Resizing, int WrapWidth, TDockX* Target) {
    // Returns an empty size when locked, while reading from the stream, or while the toolbar or
    // its parent is being destroyed.
    if (m_arrangeControlsLock > 0 || (ComponentState() & csReading) || IsDestroying() ||
        (Parent() && Parent()->IsDestroying()))
        return TSize{};
    TDockOrientation orientation = DockOrientationOf(Target);
    bool vertical = orientation == doLeftRight;
    // Only a floating toolbar with a nonzero wrap width wraps; any other layout is one line.
    if (orientation != doFloating || WrapWidth == 0) WrapWidth = INT_MAX;
    TDockX* current = DockedTo();
    const TToolbarMargins& margins = ToolbarMargins[orientation];
    // The drag handle's margin is used when floating or when the current dock allows dragging.
    int alongStart = !current || current->AllowDrag() ? margins.AlongStartWithHandle : margins.AlongStart;
    TCounterScope lock(m_arrangeControlsLock);
    // A layout for another place leaves the toolbar's own sizes as they were.
    struct TSaved {
        TToolbarX* Bar;
        bool Restore;
        int ContentHeight, ContentWidth, HorzThickness, VertThickness;
        ~TSaved() {
            if (!Restore) return;
            Bar->m_contentHeight = ContentHeight;
            Bar->m_contentWidth = ContentWidth;
            Bar->m_horzThickness = HorzThickness;
            Bar->m_vertThickness = VertThickness;
        }
    } saved{this, !Moving, m_contentHeight, m_contentWidth, m_horzThickness, m_vertThickness};

    UpdateContentSizes();
    int cross = vertical ? m_contentWidth : m_contentHeight;
    int thickness = vertical ? m_vertThickness : m_horzThickness;
    // Laid out on its own dock, the toolbar takes its row's common cross size and thickness.
    if (Moving && Target && Target == current) {
        // All toolbars of a row are as thick as the row.
        Target->ComputeRowSizes();
        TRowSize row = Target->RowSizeOf(m_dockRow, this);
        cross = vertical ? row.MaxWidth : row.MaxHeight;
        thickness = vertical ? row.VertThickness : row.HorzThickness;
    }
    std::vector<TControlGroup> groups = BuildGroups();
    if (Moving) m_lineSeparators.clear();

    int line = vertical ? m_contentWidth : m_contentHeight;
    int extent = 0, y = margins.CrossStart, x = 0;
    if (groups.empty()) {
        // An empty toolbar is an 8-pixel placeholder; docked, its line takes the row's thickness.
        extent = alongStart + 8;
        line = 8;
        if (current) {
            TRowSize row = current->RowSizeOf(m_dockRow, this);
            line = DockOrientationOf(current) == doLeftRight ? row.MaxWidth : row.MaxHeight;
        }
    }
    bool wrappedInside = false;
    TToolbarSepX* endingSeparator = nullptr;
    int extentBeforeSeparator = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const TControlGroup& group = groups[g];
        int length = vertical ? group.Height : group.Width;
        bool stays = false;
        // After a floating group wrapped inside itself, the next group starts a new line. For
        // example, with alongStart 10, AlongEnd 2 and WrapWidth 100, a 60-wide group stays at
        // x=10, but a following 40-wide group at x=70 gives 112 and wraps.
        if (orientation != doFloating || !wrappedInside) {
            if (g == 0) x += alongStart;
            // The sum is taken in long long, so a WrapWidth of INT_MAX cannot be exceeded by
            // wrap-around.
            stays = static_cast<long long>(x) + length + margins.AlongEnd <= WrapWidth;
        }
        if (!stays) {
            // A new line, 6 pixels below the last; the separator that ended the line before
            // becomes the etched line between them.
            x = alongStart;
            if (g > 0) {
                y += line + 6;
                if (endingSeparator) {
                    // The separator that ended the previous line takes no width, and the extent
                    // goes back to what it was before that separator.
                    if (Moving) endingSeparator->SetWidth(0);
                    extent = extentBeforeSeparator;
                    if (Moving)
                        m_lineSeparators.push_back((static_cast<std::uint32_t>(y) & 0xFFFF) |
                                                   (endingSeparator->Blank() ? 0x10000u : 0u));
                }
            }
        }
        wrappedInside = false;
        endingSeparator = nullptr;
        for (TControl* control : group.Controls) {
            auto* separator = dynamic_cast<TToolbarSepX*>(control);
            int size = separator ? (vertical ? separator->SizeVert() : separator->SizeHorz())
                                 : (vertical ? control->Height() : control->Width());
            // A control that does not fit goes on a line of its own below, no gap between;
            // one that fits no line at all stays where the line starts.
            if (!separator && x > alongStart && static_cast<long long>(x) + size + margins.AlongEnd > WrapWidth) {
                x = alongStart;
                y += m_contentHeight;
                wrappedInside = true;
            }
            if (separator) {
                extentBeforeSeparator = extent;
                endingSeparator = separator;
            }
            if (Moving) {
                if (separator) {
                    // On left or right docks the axes swap: x runs down and y runs across.
                    if (vertical) separator->SetBounds(y, x, cross, size);
                    else separator->SetBounds(x, y, size, cross);
                } else if (vertical) {
                    // Centres the control across the line. For example, cross 22 and a control
                    // width of 16 give an offset of 3.
                    control->SetBounds(y + (cross - control->Width()) / 2, x, control->Width(), control->Height());
                } else {
                    control->SetBounds(x, y + (cross - control->Height()) / 2, control->Width(), control->Height());
                }
            }
            x += size;
            extent = std::max(extent, x);
        }
    }

    int along = extent + margins.AlongEnd;
    int across = y + line + margins.CrossEnd;
    // Laid out for a dock, the toolbar is never thinner than the thickness computed above.
    if (Target) across = std::max(across, thickness);
    TSize size = vertical ? TSize{across, along} : TSize{along, across};
    if (Resizing) {
        TRect client = ClientRect();
        // The difference from the client area is applied to the true bounds, so a floating toolbar
        // keeps its frame and caption around the new content.
        int dw = size.cx - client.Width(), dh = size.cy - client.Height();
        if (dw != 0 || dh != 0) {
            {
                TCounterScope placing(m_boundsLock);
                TRect bounds = TrueBoundsRect();
                PlaceAt(bounds.Left, bounds.Top, bounds.Width() + dw, bounds.Height() + dh);
            }
            // The toolbar changed its own size: its row and dock are laid out anew.
            if (current) current->ArrangeToolbars();
        }
    }
    return size;
}

void TToolbarX::AlignControls(TControl*, TRect&) {
    // Every alignment request lays out all controls again for the current dock.
    ArrangeControls(true, true, m_wrapWidth, DockedTo());
}

void TToolbarX::AlignControl(TControl*) {
    ArrangeControls(true, true, m_wrapWidth, DockedTo());
}

void TToolbarX::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_CONTROLLISTCHANGE:
        // WParam carries the control and a nonzero LParam means it was inserted; the order list is
        // updated before the layout uses it.
        UpdateOrderList(reinterpret_cast<TControl*>(Message.WParam), Message.LParam != 0);
        ArrangeControls(true, true, m_wrapWidth, DockedTo());
        break;
    case win::WM_NCLBUTTONDOWN:
        if (Floating()) {
            // On a floating toolbar, the frame edges start the toolbar's own sizing and the close
            // box is tracked. Other hit areas go on to default handling.
            switch (static_cast<int>(Message.WParam)) {
            case HTLEFT:
            case HTRIGHT:
            case HTTOP:
            case HTBOTTOM: BeginSizing(static_cast<int>(Message.WParam)); return;
            case HTCLOSE: TrackCloseBox(); return;
            default: break;
            }
        }
        break;
    case win::WM_GETMINMAXINFO:
        // The toolbar sizes itself to its controls: no window size is too small for it.
        reinterpret_cast<MINMAXINFO*>(Message.LParam)->ptMinTrackSize = TPoint{1, 1};
        Message.Result = 1;
        return;
    case win::WM_MOUSEACTIVATE:
        if (Floating()) {
            // Clicked, the tool window comes up without taking the activation; the form
            // is activated instead.
            Message.Result = MA_NOACTIVATE;
            BringToFront();
            // The form is raised only when it is not already active.
            if (!m_hostForm->Active()) m_hostForm->BringToFront();
            return;
        }
        break;
    default: break;
    }
    TCustomControl::Dispatch(Message);
}

// --- Painting ---------------------------------------------------------------------

void TToolbarX::Paint() {
    TCanvas* canvas = Canvas();
    // A docked toolbar draws only its frame, background and handle; the etched lines exist only
    // when floating.
    if (TDockX* dock = DockedTo()) {
        PaintDockedFrame(canvas, dock);
        return;
    }
    int width = ClientWidth();
    for (std::uint32_t entry : m_lineSeparators) {
        // Blank separators leave no line.
        if (entry & 0x10000u) continue;
        int y = static_cast<int>(entry & 0xFFFF);
        canvas->Pen()->SetColor(clBtnShadow);
        // Two lines inside the 6-pixel gap above the new line. For example, a line starting at
        // y=40 gets shadow at 36 and highlight at 37.
        canvas->MoveTo(1, y - 4);
        canvas->LineTo(width - 1, y - 4);
        canvas->Pen()->SetColor(clBtnHighlight);
        canvas->MoveTo(1, y - 3);
        canvas->LineTo(width - 1, y - 3);
    }
}

void TToolbarX::PaintDockedFrame(TCanvas* Canvas, TDockX* Dock) {
    TRect client = ClientRect();
    TRect edge = client;
    Canvas->DrawEdge(edge, BDR_RAISEDINNER, BF_RECT);
    if (!Dock->Background()->Empty()) {
        TRect inside = client;
        InflateRect(inside, -1, -1);
        TPoint origin = Dock->TileOrigin();
        // The tile origin is shifted by the toolbar's position, so its background lines up with
        // the dock's.
        Dock->TileBackground(Canvas, inside, Rect(origin.X - Left(), origin.Y - Top(), client.Right, client.Bottom));
    }
    if (!Dock->AllowDrag()) return;
    // The drag handle: two raised bars across the toolbar's leading end.
    bool vertical = DockOrientationOf(Dock) == doLeftRight;
    int width = client.Width(), height = client.Height();
    // Two 3-pixel bars, from 4 to 7 and from 7 to 10, each with a highlight pixel at its far
    // corner.
    for (int start : {4, 7}) {
        TRect bar = vertical ? Rect(2, start, width - 2, start + 3) : Rect(start, 2, start + 3, height - 2);
        Canvas->DrawEdge(bar, BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
        if (vertical) Canvas->SetPixels(width - 3, start, clBtnHighlight);
        else Canvas->SetPixels(start, height - 3, clBtnHighlight);
    }
}
