// TWinControl: alignment of the children, focus and tab order, and rendering a control
// offscreen. The window and its widget are in WinControl.cpp, the Qt bridge in
// WidgetBridge.cpp.
#include <QWidget>
#include <algorithm>

#include "ui/Controls.h"
#include "ui/Forms.h"

// --- Alignment --------------------------------------------------------------------

void TWinControl::EnableAlign() {
    // Only a positive count is decremented, so an extra call at zero is ignored; the realign runs
    // at the moment the count reaches zero.
    if (m_alignLevel > 0 && --m_alignLevel == 0) Realign();
}

void TWinControl::AlignControl(TControl* control) {
    if (control->Align() != alNone) Realign();
}

void TWinControl::Realign() {
    // Skipped while alignment is suspended, while a pass is already running, or while the control
    // is loading or being destroyed.
    if (m_alignLevel > 0 || m_aligning || IsLoading() || IsDestroying()) return;
    AlignChildren();
}

void TWinControl::AlignChildren() {
    // The flag is cleared on the exception path too, or every later Realign would return at once.
    m_aligning = true;
    TRect rect = ClientRect();
    try {
        AlignControls(nullptr, rect);
    } catch (...) {
        m_aligning = false;
        throw;
    }
    m_aligning = false;
}

void TWinControl::AlignControls(TControl*, TRect& rect) {
    // Classes are laid out in this order, each taking its slice from what the earlier ones left,
    // so top and bottom strips span the full width and left and right strips only the remaining
    // height.
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*> list;
        for (TControl* c : m_controls)
            if (c->Align() == align && c->Visible()) list.push_back(c);
        // The control nearest its edge is placed first, e.g. bottom edges descending for alBottom;
        // stable_sort keeps list order for ties and for alClient.
        std::stable_sort(list.begin(), list.end(), [align](TControl* a, TControl* b) {
            switch (align) {
            case alTop: return a->Top() < b->Top();
            case alBottom: return a->Top() + a->Height() > b->Top() + b->Height();
            case alLeft: return a->Left() < b->Left();
            case alRight: return a->Left() + a->Width() > b->Left() + b->Width();
            default: return false;
            }
        });
        for (TControl* c : list) {
            int w = c->Width(), h = c->Height();
            switch (align) {
            // E.g. top controls of heights 20 and 10 in a rect starting at y 0 land at y 0 and 20,
            // leaving rect.Top at 30.
            case alTop: c->SetBounds(rect.Left, rect.Top, rect.Width(), h); rect.Top += h; break;
            case alBottom: c->SetBounds(rect.Left, rect.Bottom - h, rect.Width(), h); rect.Bottom -= h; break;
            case alLeft: c->SetBounds(rect.Left, rect.Top, w, rect.Height()); rect.Left += w; break;
            case alRight: c->SetBounds(rect.Right - w, rect.Top, w, rect.Height()); rect.Right -= w; break;
            default: c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height()); break;
            }
        }
    }
}

// --- Focus ------------------------------------------------------------------------

bool TWinControl::CanFocus() const {
    // Every ancestor must also be visible and enabled, and a parent form must exist.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return ParentForm() != nullptr;
}

bool TWinControl::Focused() const {
    return m_widget && m_widget->hasFocus();
}

void TWinControl::SetFocus() {
    if (TCustomForm* form = ParentForm()) form->FocusControl(this);
    else if (m_widget) m_widget->setFocus(Qt::OtherFocusReason);
}

// Counts only windowed siblings, in the parent's list order; a control with no parent gives -1.
int TWinControl::TabOrder() const {
    if (!m_parent) return -1;
    std::vector<TWinControl*> order;
    for (TControl* c : m_parent->m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) order.push_back(w);
    auto it = std::find(order.begin(), order.end(), this);
    return static_cast<int>(it - order.begin());
}

void TWinControl::SetTabOrder(int order) {
    // Tab order follows the order of the windowed children in the parent's list.
    if (!m_parent || order < 0) return;
    auto& list = m_parent->m_controls;
    list.erase(std::find(list.begin(), list.end(), this));
    // Reinserts before the windowed sibling that holds index order after the removal; an order
    // beyond the last windowed sibling appends at the end.
    int seen = 0;
    auto at = list.begin();
    for (; at != list.end(); ++at)
        if ((*at)->IsWindowed() && seen++ == order) break;
    list.insert(at, this);
}

// Depth-first, each parent before its windowed children; the caller's list is appended to, not
// cleared.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    for (TControl* c : m_controls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) {
            list.push_back(w);
            w->GetTabOrderList(list);
        }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    auto it = std::find(list.begin(), list.end(), current);
    // An unknown current starts just before index 0 going forward, or at 0 going backward so the
    // first step wraps to the last entry, e.g. n 4 gives ((0-1)%4+4)%4 = 3.
    int start = it == list.end() ? (goForward ? -1 : 0) : static_cast<int>(it - list.begin());
    int n = static_cast<int>(list.size());
    for (int step = 1; step <= n; ++step) {
        int i = ((start + (goForward ? step : -step)) % n + n) % n;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        // Each entry is tried at most once, and current itself is never returned.
        if (c == current) break;
        // checkParent keeps only direct children, since the list also holds grandchildren.
        if ((!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this) && c->CanFocus()) return c;
    }
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, false)) next->SetFocus();
}

// --- Looking at it ----------------------------------------------------------------

QImage RenderControl(TControl* control) {
    // A non-windowed control is grabbed from its parent's widget and then cropped; with no parent
    // an empty image is returned.
    TWinControl* window = control->IsWindowed() ? static_cast<TWinControl*>(control) : control->Parent();
    if (!window) return QImage();
    QWidget* widget = window->Widget();
    // A hidden top-level window is shown first, through Show when it is a form.
    if (widget->isWindow() && !widget->isVisible()) {
        if (auto* form = dynamic_cast<TCustomForm*>(window)) form->Show();
        else widget->show();
    }
    window->Invalidate();
    QImage image = widget->grab().toImage();
    if (control->IsWindowed()) return image;
    TPoint origin = control->ClientOrigin();
    return image.copy(origin.X, origin.Y, control->Width(), control->Height());
}

void SaveControlToPng(TControl* control, const std::string& path) {
    QImage image = RenderControl(control);
    // Throws EInvalidGraphic both when rendering gave an empty image and when Qt could not write
    // the file.
    if (image.isNull() || !image.save(QString::fromStdString(path), "PNG"))
        throw EInvalidGraphic("Cannot write \"" + path + "\"");
}
