// TCustomTabControl: the class library's tab control and, under it, the platform's
// tab control (items, selection, layout, painting, mouse, keys, tool tips). The layout
// itself is LayoutTabStrip (TabStrip.cpp).
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "ui/ComCtrls.h"
#include "ui/Forms.h"
#include "ui/QtText.h"
#include "ui/TypInfo.h"

namespace {

// Room inside a tab round its image and caption.
constexpr int kTabPaddingX = 6;
constexpr int kTabPaddingY = 3;
constexpr int kImageGap = 3;

// Window procedure of the tool tip window that ToolTipWindow makes; it hands every message to the
// default handling.
win::LRESULT ToolTipWndProc(win::HWND window, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    return win::DefWindowProc(window, msg, wParam, lParam);
}

// Vertical tabs turn both the edge drawing and the caption drawing to run along the left or right
// side instead of the top or bottom.
bool IsVertical(win::DWORD style) {
    return style & TCS_VERTICAL;
}

}  // namespace

// The tab captions, kept by the platform's part: every change goes through its messages.
class TTabStrings : public TStrings {
public:
    // Holds the control without owning it; the control owns this list through m_tabs, so the
    // pointer lasts as long as the list does.
    explicit TTabStrings(TCustomTabControl* control) : m_control(control) {}
    int Count() const override { return static_cast<int>(m_control->m_items.size()); }
    // CheckIndex is given Count()+1 so that index may equal Count, which appends; TabMessage then
    // selects the tab if it is the first and otherwise keeps the selection on the tab it was on.
    void Insert(int index, const std::string& value) override {
        CheckIndex(index, Count() + 1);
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = value;
        // Only the caption is set, so the new item's image, param and state keep the defaults of
        // Item{}.
        m_control->Perform(TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    // Deleting the selected tab leaves no tab selected (-1); the selection does not move to a
    // neighbour.
    void Delete(int index) override {
        CheckIndex(index, Count());
        m_control->Perform(TCM_DELETEITEM, static_cast<WPARAM>(index));
    }
    // Besides the captions, this clears the selection, the hot tab and the scroll position.
    void Clear() override { m_control->Perform(TCM_DELETEALLITEMS); }

protected:
    std::string Get(int index) const override {
        CheckIndex(index, Count());
        return m_control->m_items[static_cast<std::size_t>(index)].text;
    }
    // Only TCIF_TEXT is set, so the tab's image, object and pressed state stay as they were.
    void Put(int index, const std::string& value) override {
        CheckIndex(index, Count());
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = value;
        m_control->Perform(TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    // The object slot is the item's param word, the same value that owner-drawn tabs receive as
    // itemData in PaintTab.
    TObject* GetObject(int index) const override {
        CheckIndex(index, Count());
        return reinterpret_cast<TObject*>(m_control->m_items[static_cast<std::size_t>(index)].param);
    }
    // Changing only the object still runs TabsChanged through TCM_SETITEM, so the layout is marked
    // stale.
    void PutObject(int index, TObject* object) override {
        CheckIndex(index, Count());
        TCITEM item;
        item.mask = TCIF_PARAM;
        item.lParam = reinterpret_cast<LPARAM>(object);
        m_control->Perform(TCM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }

private:
    TCustomTabControl* m_control;
};

// The control's widget: the toolkit's tool-tip request becomes the tool tip's question.
class TTabStripWidget : public QWidget {
public:
    explicit TTabStripWidget(TCustomTabControl* control) : m_control(control) {}

protected:
    // Every other event goes to QWidget; a tool-tip event is always reported as handled, so the
    // toolkit never shows a tip of its own.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's position, less the control's client origin, is the point ShowToolTip
        // hit-tests against the tab layout.
        QPoint inset(m_control->ClientOrigin().X, m_control->ClientOrigin().Y);
        QPoint p = help->pos() - inset;
        // An exception from the control's code must not run into the toolkit's event loop; the
        // application's handler reports it instead.
        try {
            m_control->ShowToolTip(TPoint{p.x(), p.y()}, TPoint{help->globalPos().x(), help->globalPos().y()});
        } catch (...) {
            Application->HandleException(m_control);
        }
        return true;
    }

private:
    TCustomTabControl* m_control;
};

TCustomTabControl::TCustomTabControl(TComponent* owner)
    : TWinControl(owner), m_tabs(std::make_unique<TTabStrings>(this)) {
    // csAcceptsControls lets child controls be placed on the strip; AlignControls keeps them
    // inside the display area.
    m_controlStyle = csAcceptsControls | csDoubleClicks;
    SetBounds(0, 0, 289, 193);
    SetColor(clBtnFace);
    SetTabStop(true);
}

// The tool tip window exists only once ToolTipWindow has been called, so it is destroyed only
// then.
TCustomTabControl::~TCustomTabControl() {
    if (m_toolTip) win::DestroyWindow(m_toolTip);
}

TStrings* TCustomTabControl::Tabs() const {
    return m_tabs.get();
}

// Assign fills this list from the given one, and every change the list makes goes through the
// control's tab messages.
void TCustomTabControl::SetTabs(const TStrings* tabs) {
    m_tabs->Assign(tabs);
}

// Gives -1 while no tab is selected.
int TCustomTabControl::TabIndex() {
    return static_cast<int>(Perform(TCM_GETCURSEL));
}

// A programmatic selection: an index below -1 or past the last tab is refused without change, and
// neither OnChanging nor OnChange is raised, unlike a click or an arrow key.
void TCustomTabControl::SetTabIndex(int index) {
    Perform(TCM_SETCURSEL, static_cast<WPARAM>(index));
}

// The style bit needs a new window; TabsChanged still runs when there is none, because StripStyle
// then reads the style from CreateParams and the layout must follow it.
void TCustomTabControl::SetMultiLine(bool value) {
    if (value == m_multiLine) return;
    m_multiLine = value;
    if (HandleAllocated()) RecreateWnd();
    TabsChanged();
}

// No TabsChanged is needed: RecreateWnd leads to CreateWnd, which calls it, and without a window
// Layout sees the changed style and lays out again anyway.
void TCustomTabControl::SetHotTrack(bool value) {
    if (value == m_hotTrack) return;
    m_hotTrack = value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControl::SetScrollOpposite(bool value) {
    if (value == m_scrollOpposite) return;
    m_scrollOpposite = value;
    if (HandleAllocated()) RecreateWnd();
}

// Negative heights are ignored. Width and height go in one message, width in the low word and
// height in the high one; 0 means measure. With width 0 and height 20, TabMessage stores
// m_itemWidth 0 and m_itemHeight 20.
void TCustomTabControl::SetTabHeight(int value) {
    if (value == m_tabHeight || value < 0) return;
    m_tabHeight = value;
    Perform(TCM_SETITEMSIZE, 0, win::MAKELONG(static_cast<win::WORD>(m_tabWidth), static_cast<win::WORD>(m_tabHeight)));
}

void TCustomTabControl::SetTabWidth(int value) {
    if (value == m_tabWidth || value < 0) return;
    m_tabWidth = value;
    Perform(TCM_SETITEMSIZE, 0, win::MAKELONG(static_cast<win::WORD>(m_tabWidth), static_cast<win::WORD>(m_tabHeight)));
}

// TCM_ADJUSTRECT with wParam 0 shrinks the client rectangle by the room the tab strip and the
// border take.
TRect TCustomTabControl::DisplayRect() {
    TRect r = ClientRect();
    Perform(TCM_ADJUSTRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

int TCustomTabControl::RowCount() {
    return static_cast<int>(Perform(TCM_GETROWCOUNT));
}

// Gives -1 over no tab and over the scroll arrows.
int TCustomTabControl::IndexOfTabAt(int x, int y) {
    TCHITTESTINFO info;
    info.pt = TPoint{x, y};
    return static_cast<int>(Perform(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

// A handler vetoes the change by setting allow to false; without a handler every change is
// allowed.
bool TCustomTabControl::CanChange() {
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    return allow;
}

void TCustomTabControl::Change() {
    if (OnChange) OnChange(this);
}

// The three properties become window style bits, which StripStyle and Layout read back.
void TCustomTabControl::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    if (m_multiLine) params.Style |= TCS_MULTILINE;
    if (m_hotTrack) params.Style |= TCS_HOTTRACK;
    if (m_scrollOpposite) params.Style |= TCS_SCROLLOPPOSITE;
}

// PaintWindow covers the whole area itself, hence opaque painting without a system background;
// mouse tracking delivers moves without a pressed button, which hot tracking needs.
QWidget* TCustomTabControl::CreateWidget(const TCreateParams&) {
    auto* widget = new TTabStripWidget(this);
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    widget->setAttribute(Qt::WA_NoSystemBackground);
    widget->setMouseTracking(true);
    return widget;
}

void TCustomTabControl::CreateWnd() {
    TWinControl::CreateWnd();
    // A window of another style may lay the tabs out on another side.
    TabsChanged();
}

// The layout is marked stale so that the next window lays its tabs out anew.
void TCustomTabControl::DestroyWnd() {
    // The platform's control goes with its window and takes its image list along; the
    // items are the class library's and stay for the next window.
    m_stripImages = nullptr;
    m_layoutValid = false;
    TWinControl::DestroyWnd();
}

// Child controls are aligned inside the display area, not over the tabs.
void TCustomTabControl::AlignControls(TControl* control, TRect& rect) {
    rect = DisplayRect();
    TWinControl::AlignControls(control, rect);
}

// Tab lengths and the strip's thickness are measured with the font, so a new font needs a new
// layout.
void TCustomTabControl::FontChanged() {
    TWinControl::FontChanged();
    TabsChanged();
}

// Notify sends these here; a Result of 1 to TCN_SELCHANGING is the veto that SelectByUser reads.
void TCustomTabControl::Dispatch(TMessage& message) {
    if (message.Msg == CN_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(message.LParam);
        if (header->code == TCN_SELCHANGING) {
            message.Result = CanChange() ? 0 : 1;
            return;
        }
        if (header->code == TCN_SELCHANGE) {
            Change();
            return;
        }
    }
    TWinControl::Dispatch(message);
}

// Messages that TabMessage fully answers stop here; focus, mouse moves and unclaimed clicks still
// reach the base handling.
void TCustomTabControl::DefaultHandler(TMessage& message) {
    if (TabMessage(message)) return;
    TWinControl::DefaultHandler(message);
}

// --- The platform's part ------------------------------------------------------------

win::DWORD TCustomTabControl::StripStyle() {
    // The window's style, as the platform's control reads it: every change of a style
    // property makes the window again. Before there is a window, the style it will get.
    if (HandleAllocated()) return static_cast<win::DWORD>(win::GetWindowLongPtr(Handle(), win::GWL_STYLE));
    // Without a window, the style comes from the same CreateParams the window would be made with.
    TCreateParams params;
    CreateParams(params);
    return params.Style;
}

// The flag is cleared before Realign, because Realign reaches AlignControls and DisplayRect, which
// must see the fresh layout.
void TCustomTabControl::TabsChanged() {
    m_layoutValid = false;
    Realign();
    Invalidate();
}

// The cached layout is reused while it is valid and neither the style nor the client rectangle has
// changed; a resize alone recomputes it. The returned reference stays good only until the next
// recompute.
const TTabLayout& TCustomTabControl::Layout() {
    win::DWORD style = StripStyle();
    TRect client = ClientRect();
    if (m_layoutValid && style == m_layoutStyle && client == m_layoutClient) return m_layout;
    TCanvas measure;
    measure.Font()->Assign(Font());
    // An image list with no images counts as none, so tabs get no room for one.
    bool images = m_stripImages && m_stripImages->Count() > 0;
    int imageWidth = images ? m_stripImages->Width() : 0, imageHeight = images ? m_stripImages->Height() : 0;
    TTabLayoutParams params;
    params.Style = style;
    params.Client = client;
    params.Selected = m_curSel;
    params.FirstVisible = m_firstVisible;
    // A fixed tab height wins; otherwise the taller of the text and the image, plus padding: text
    // 13 and image 16 give 16 + 6 = 22.
    params.Thickness = m_itemHeight > 0 ? m_itemHeight
                                        : std::max(measure.TextHeight("Wg"), imageHeight) + 2 * kTabPaddingY;
    for (const Item& item : m_items) {
        // A fixed width gives every tab the same length whatever its caption or image.
        if (m_itemWidth > 0) {
            params.Lengths.push_back(m_itemWidth);
            continue;
        }
        // Caption 40 wide with a 16-wide image: 40 + 12 + 16 + 3 = 71.
        int length = measure.TextWidth(item.text) + 2 * kTabPaddingX;
        if (images && item.image >= 0) length += imageWidth + (item.text.empty() ? 0 : kImageGap);
        params.Lengths.push_back(length);
    }
    // The result holds one rectangle per tab, in the order of m_items, plus the frame, display
    // area and scroll arrows.
    m_layout = LayoutTabStrip(params);
    m_layoutStyle = style;
    m_layoutClient = client;
    m_layoutValid = true;
    return m_layout;
}

int TCustomTabControl::HitTest(const TPoint& p) {
    const TTabLayout& layout = Layout();
    // Clicks on the scroll arrows never count as a tab, even where a tab lies under them.
    if (layout.Scrolls && PtInRect(layout.ScrollArrows, p)) return -1;
    // The selected tab stands out over its neighbours: it is found first.
    if (m_curSel >= 0 && PtInRect(SelectedTabRect(layout.Items[static_cast<std::size_t>(m_curSel)], m_layoutStyle), p))
        return m_curSel;
    for (std::size_t i = 0; i < layout.Items.size(); ++i)
        if (PtInRect(layout.Items[i], p)) return static_cast<int>(i);
    return -1;
}

// Before a window exists, hwndFrom is 0.
LRESULT TCustomTabControl::Notify(int code) {
    NMHDR header;
    header.hwndFrom = HandleAllocated() ? Handle() : 0;
    header.code = code;
    // The parent reflects its children's notifications back to them.
    return Perform(CN_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

// The same tab or an index out of range does nothing. The order is ask, set, then tell, so
// OnChange already sees the new TabIndex, and a veto leaves the selection untouched.
void TCustomTabControl::SelectByUser(int index) {
    if (index == m_curSel || index < 0 || index >= static_cast<int>(m_items.size())) return;
    if (Notify(TCN_SELCHANGING)) return;
    Perform(TCM_SETCURSEL, static_cast<WPARAM>(index));
    Notify(TCN_SELCHANGE);
}

win::HWND TCustomTabControl::ToolTipWindow() {
    // Made on first use and kept until the control is destroyed.
    if (!m_toolTip) m_toolTip = win::CreateObjectWindow("tooltips_class32", &ToolTipWndProc, this);
    return m_toolTip;
}

// Tips show only with TCS_TOOLTIPS. idFrom carries the tab index (-1 off every tab), the request
// is sent to the control's own window, and whatever text the answer leaves decides the tip; empty
// text hides it.
void TCustomTabControl::ShowToolTip(const TPoint& p, const TPoint& global) {
    if (!(StripStyle() & TCS_TOOLTIPS)) {
        QToolTip::hideText();
        return;
    }
    int index = HitTest(p);
    TOOLTIPTEXT tip;
    tip.hdr.hwndFrom = ToolTipWindow();
    tip.hdr.idFrom = static_cast<win::UINT_PTR>(index);
    tip.hdr.code = TTN_NEEDTEXT;
    win::SendMessage(Handle(), win::WM_NOTIFY, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tip));
    std::string text = tip.lpszText ? tip.lpszText : tip.szText;
    if (text.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QPoint(global.X, global.Y), ToQString(text), Widget());
}

// Returns true when the message is fully answered here and false to let the base handling run.
// WParam is the tab index for the item messages.
bool TCustomTabControl::TabMessage(TMessage& message) {
    const int count = static_cast<int>(m_items.size());
    const int index = static_cast<int>(message.WParam);
    const bool valid = index >= 0 && index < count;
    switch (message.Msg) {
    case TCM_GETITEMCOUNT: message.Result = count; return true;
    // Focus changes repaint but still go on to the base handling.
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
        Invalidate();  // the selected tab's focus mark
        return false;
    case TCM_GETIMAGELIST: message.Result = reinterpret_cast<LRESULT>(m_stripImages); return true;
    // Answers the previous list; the list is only pointed to, not owned.
    case TCM_SETIMAGELIST:
        message.Result = reinterpret_cast<LRESULT>(m_stripImages);
        m_stripImages = reinterpret_cast<TCustomImageList*>(message.LParam);
        TabsChanged();
        return true;
    case TCM_GETITEM: {
        auto* item = reinterpret_cast<TCITEM*>(message.LParam);
        message.Result = valid ? 1 : 0;
        if (!valid) return true;
        const Item& it = m_items[static_cast<std::size_t>(index)];
        if (item->mask & TCIF_TEXT) item->pszText = it.text;
        if (item->mask & TCIF_IMAGE) item->iImage = it.image;
        if (item->mask & TCIF_PARAM) item->lParam = it.param;
        // Only the state bits named in dwStateMask are reported.
        if (item->mask & TCIF_STATE) item->dwState = it.state & item->dwStateMask;
        return true;
    }
    // Setting and inserting share the field copying below; inserting first makes the empty item.
    case TCM_SETITEM:
    case TCM_INSERTITEM: {
        const auto* item = reinterpret_cast<const TCITEM*>(message.LParam);
        int at = index;
        if (message.Msg == TCM_INSERTITEM) {
            if (index < 0) {
                message.Result = -1;
                return true;
            }
            // An index past the end appends: with 3 tabs, index 10 inserts at 3.
            at = std::min(index, count);
            m_items.insert(m_items.begin() + at, Item{});
            // The selection stays on its tab; the first tab of all is selected.
            if (count == 0) m_curSel = 0;
            else if (m_curSel >= at) ++m_curSel;
            message.Result = at;
        } else {
            message.Result = valid ? 1 : 0;
            if (!valid) return true;
        }
        Item& it = m_items[static_cast<std::size_t>(at)];
        if (item->mask & TCIF_TEXT) it.text = item->pszText;
        if (item->mask & TCIF_IMAGE) it.image = item->iImage;
        if (item->mask & TCIF_PARAM) it.param = item->lParam;
        // Only the masked bits change: state 0b11, mask 0b01 and new state 0b00 give 0b10.
        if (item->mask & TCIF_STATE) it.state = (it.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
        TabsChanged();
        return true;
    }
    // count is the number before deletion, so the first visible tab is clamped to the new last
    // index: with 5 tabs and the fifth first visible, it becomes the fourth.
    case TCM_DELETEITEM:
        message.Result = valid ? 1 : 0;
        if (!valid) return true;
        m_items.erase(m_items.begin() + index);
        if (m_curSel == index) m_curSel = -1;
        else if (m_curSel > index) --m_curSel;
        // The hot index may name a shifted tab, so it is dropped until the mouse moves again.
        m_hot = -1;
        m_firstVisible = std::max(0, std::min(m_firstVisible, count - 2));
        TabsChanged();
        return true;
    case TCM_DELETEALLITEMS:
        m_items.clear();
        m_curSel = m_hot = -1;
        m_firstVisible = 0;
        TabsChanged();
        message.Result = 1;
        return true;
    case TCM_GETITEMRECT: {
        message.Result = valid ? 1 : 0;
        if (valid) *reinterpret_cast<TRect*>(message.LParam) = Layout().Items[static_cast<std::size_t>(index)];
        return true;
    }
    case TCM_GETCURSEL: message.Result = m_curSel; return true;
    // -1 clears the selection. The previous selection is answered, and the strip scrolls back when
    // the new tab lies before the first visible one.
    case TCM_SETCURSEL:
        if (index < -1 || index >= count) {
            message.Result = -1;
            return true;
        }
        message.Result = m_curSel;
        m_curSel = index;
        if (index >= 0 && index < m_firstVisible) m_firstVisible = index;
        TabsChanged();
        return true;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(message.LParam);
        int hit = HitTest(info->pt);
        info->flags = hit < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        message.Result = hit;
        return true;
    }
    // wParam nonzero grows a display rectangle into a window rectangle; zero shrinks one, never
    // letting right or bottom pass left or top. With insets 2, 24, 2, 2, the rectangle
    // (0,0,100,100) shrinks to (2,24,98,98).
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<TRect*>(message.LParam);
        const TTabLayout& layout = Layout();
        TRect client = ClientRect(), display = layout.Display;
        // The strip and the border take the same room off any rectangle.
        int left = display.Left - client.Left, top = display.Top - client.Top;
        int right = client.Right - display.Right, bottom = client.Bottom - display.Bottom;
        if (message.WParam) *r = Rect(r->Left - left, r->Top - top, r->Right + right, r->Bottom + bottom);
        else *r = Rect(r->Left + left, r->Top + top, std::max(r->Left + left, r->Right - right),
                       std::max(r->Top + top, r->Bottom - bottom));
        return true;
    }
    case TCM_SETITEMSIZE:
        m_itemWidth = win::LOWORD(static_cast<std::uintptr_t>(message.LParam));
        m_itemHeight = win::HIWORD(static_cast<std::uintptr_t>(message.LParam));
        TabsChanged();
        return true;
    case TCM_GETROWCOUNT: message.Result = Layout().RowCount; return true;
    case TCM_GETTOOLTIPS: message.Result = static_cast<LRESULT>(ToolTipWindow()); return true;
    // Releases the pressed state of every button tab except the selected one; a nonzero wParam
    // releases the selected one too.
    case TCM_DESELECTALL:
        for (std::size_t i = 0; i < m_items.size(); ++i)
            if (static_cast<int>(i) != m_curSel || message.WParam) m_items[i].state &= ~TCIS_BUTTONPRESSED;
        Invalidate();
        return true;
    // The left half of the arrows scrolls back and the right half forward, keeping the first
    // visible tab between 0 and the last; with no tabs it stays 0.
    case win::WM_LBUTTONDOWN: {
        TPoint p = PointFromLParam(message.LParam);
        const TTabLayout& layout = Layout();
        if (layout.Scrolls && PtInRect(layout.ScrollArrows, p)) {
            bool back = p.X < layout.ScrollArrows.Left + layout.ScrollArrows.Width() / 2;
            m_firstVisible = std::max(0, std::min(m_firstVisible + (back ? -1 : 1), count - 1));
            TabsChanged();
            return true;
        }
        int hit = HitTest(p);
        // A click on no tab goes on to the base handling.
        if (hit < 0) return false;
        win::DWORD style = StripStyle();
        // Focus is taken before the selection changes, unless the style never takes focus.
        if (!(style & TCS_FOCUSNEVER) && CanFocus() && !Focused()) SetFocus();
        // Ctrl-click on multiselect buttons toggles that button's pressed state without changing
        // the selection or raising events.
        if ((style & TCS_MULTISELECT) && (style & TCS_BUTTONS) && (message.WParam & MK_CONTROL)) {
            m_items[static_cast<std::size_t>(hit)].state ^= TCIS_BUTTONPRESSED;
            Invalidate();
            return true;
        }
        SelectByUser(hit);
        return true;
    }
    case win::WM_MOUSEMOVE: {
        // Returns false even when handled, so the base handling also sees every move.
        if (!(StripStyle() & TCS_HOTTRACK)) return false;
        int hit = HitTest(PointFromLParam(message.LParam));
        if (hit != m_hot) {
            m_hot = hit;
            Invalidate();
        }
        return false;
    }
    case CM_MOUSELEAVE:
        if (m_hot >= 0) {
            m_hot = -1;
            Invalidate();
        }
        return false;
    // Arrows step by one, clamped to the ends; at an end SelectByUser sees the same index and does
    // nothing. With no selection (-1), both Left and Right go to tab 0.
    case win::WM_KEYDOWN: {
        int step = 0;
        if (message.WParam == static_cast<WPARAM>(VK_LEFT) || message.WParam == static_cast<WPARAM>(VK_UP)) step = -1;
        if (message.WParam == static_cast<WPARAM>(VK_RIGHT) || message.WParam == static_cast<WPARAM>(VK_DOWN)) step = 1;
        if (!step || count == 0) return false;
        SelectByUser(std::max(0, std::min(m_curSel + step, count - 1)));
        return true;
    }
    default: return false;
    }
}

// --- Painting -----------------------------------------------------------------------

void TCustomTabControl::PaintWindow(TCanvas* canvas) {
    // Order matters: unselected tabs first, then the frame, then the selected tab last so it
    // overlaps the frame's border. The arrows are clipped out and drawn after the clip is
    // restored.
    const TTabLayout& layout = Layout();
    // The style the layout was just computed with, so painting and layout agree.
    const win::DWORD style = m_layoutStyle;
    int saved = canvas->SaveDC();
    if (layout.Scrolls) canvas->ExcludeClipRect(layout.ScrollArrows);
    for (int i = 0; i < static_cast<int>(layout.Items.size()); ++i)
        if (i != m_curSel) PaintTab(canvas, i, false);
    if (!(style & TCS_BUTTONS)) {
        TRect frame = layout.Frame;
        canvas->DrawEdge(frame, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    if (m_curSel >= 0) PaintTab(canvas, m_curSel, true);
    canvas->RestoreDC(saved);
    if (layout.Scrolls) PaintScrollArrows(canvas);
}

void TCustomTabControl::PaintTab(TCanvas* canvas, int index, bool selected) {
    const win::DWORD style = m_layoutStyle;
    const TRect& item = m_layout.Items[static_cast<std::size_t>(index)];
    // The selected tab uses the larger outline that HitTest also checks first.
    TRect outline = selected ? SelectedTabRect(item, style) : item;
    TRect inner = TabDrawRect(item, style, selected);
    bool pressed = selected || (m_items[static_cast<std::size_t>(index)].state & TCIS_BUTTONPRESSED);
    if (style & TCS_BUTTONS) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(outline);
        TRect edge = outline;
        // Flat buttons draw an edge only when pressed or under the mouse.
        if (!(style & TCS_FLATBUTTONS)) canvas->DrawEdge(edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT);
        else if (pressed) canvas->DrawEdge(edge, BDR_SUNKENOUTER, BF_RECT);
        else if (index == m_hot) canvas->DrawEdge(edge, BDR_RAISEDINNER, BF_RECT);
    } else {
        PaintTabEdges(canvas, outline, selected);
    }
    // The owner draws the inner rectangle through CN_DRAWITEM; the platform's own content drawing
    // is skipped by the return.
    if (style & TCS_OWNERDRAWFIXED) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_TAB;
        draw.itemID = static_cast<UINT>(index);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = (selected ? ODS_SELECTED : 0) | (Enabled() ? 0 : ODS_DISABLED) |
                         (selected && Focused() ? ODS_FOCUS : 0);
        draw.hwndItem = HandleAllocated() ? Handle() : 0;
        draw.hDC = canvas;
        draw.rcItem = inner;
        draw.itemData = m_items[static_cast<std::size_t>(index)].param;
        Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        // The platform's control marks the focus over what its owner drew.
        if (draw.itemState & ODS_FOCUS) PaintTabFocus(canvas, inner);
        return;
    }
    // Filling the inner rectangle covers the frame line, joining the selected tab to the display
    // area.
    if (selected && !(style & TCS_BUTTONS)) {
        // The selected tab opens into the display area across the border.
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(inner);
    }
    PaintTabContent(canvas, index, inner);
    if (selected && Focused()) PaintTabFocus(canvas, inner);
}

void TCustomTabControl::PaintTabFocus(TCanvas* canvas, const TRect& inner) {
    TRect focus = inner;
    // The focus rectangle lies one pixel inside the content rectangle.
    InflateRect(focus, -1, -1);
    canvas->DrawFocusRect(focus);
}

bool TCustomTabControl::CanFocus() const {
    // Without a tab there is nothing to show the focus on: a strip whose tabs are all
    // hidden (a wizard's pages) is no stop for Tab.
    return !m_items.empty() && TWinControl::CanFocus();
}

void TCustomTabControl::PaintTabEdges(TCanvas* canvas, const TRect& r, bool selected) {
    // Two lines on each outer side, light towards the top and left, dark towards the
    // bottom and right, with the outer corners cut; the selected tab's sides run on
    // over the display area's border.
    const win::DWORD style = m_layoutStyle;
    // The selected tab's sides reach one pixel further, over the border line.
    const int over = selected ? 1 : 0;
    canvas->Brush()->SetStyle(bsSolid);
    auto line = [canvas](TColor color, const TRect& part) {
        canvas->Brush()->SetColor(color);
        canvas->FillRect(part);
    };
    if (IsVertical(style)) {
        bool left = !(style & TCS_RIGHT);
        int outer = left ? r.Left : r.Right - 1, inner = left ? r.Left + 1 : r.Right - 2;
        int fromX = left ? r.Left + 2 : r.Left - over, toX = left ? r.Right + over : r.Right - 2;
        line(clBtnHighlight, Rect(fromX, r.Top, toX, r.Top + 1));
        line(cl3DLight, Rect(fromX, r.Top + 1, toX, r.Top + 2));
        line(cl3DDkShadow, Rect(fromX, r.Bottom - 1, toX, r.Bottom));
        line(clBtnShadow, Rect(fromX, r.Bottom - 2, toX, r.Bottom - 1));
        line(left ? clBtnHighlight : cl3DDkShadow, Rect(outer, r.Top + 2, outer + 1, r.Bottom - 2));
        line(left ? cl3DLight : clBtnShadow, Rect(inner, r.Top + 1, inner + 1, r.Bottom - 1));
        return;
    }
    bool top = !(style & TCS_BOTTOM);
    int outer = top ? r.Top : r.Bottom - 1, inner = top ? r.Top + 1 : r.Bottom - 2;
    // Top tabs with r.Top 2 and r.Bottom 22: the sides run from y 4 to 22, or to 23 when selected;
    // the first two rows are the top lines.
    int fromY = top ? r.Top + 2 : r.Top - over, toY = top ? r.Bottom + over : r.Bottom - 2;
    line(clBtnHighlight, Rect(r.Left, fromY, r.Left + 1, toY));
    line(cl3DLight, Rect(r.Left + 1, fromY, r.Left + 2, toY));
    line(cl3DDkShadow, Rect(r.Right - 1, fromY, r.Right, toY));
    line(clBtnShadow, Rect(r.Right - 2, fromY, r.Right - 1, toY));
    // The outer line stops two pixels short of each side, which cuts the corners.
    line(top ? clBtnHighlight : cl3DDkShadow, Rect(r.Left + 2, outer, r.Right - 2, outer + 1));
    line(top ? cl3DLight : clBtnShadow, Rect(r.Left + 1, inner, r.Right - 1, inner + 1));
}

void TCustomTabControl::PaintTabContent(TCanvas* canvas, int index, const TRect& r) {
    const win::DWORD style = m_layoutStyle;
    const Item& item = m_items[static_cast<std::size_t>(index)];
    // An image is drawn only when its index lies within the list.
    bool image = m_stripImages && item.image >= 0 && item.image < m_stripImages->Count();
    int imageWidth = image ? m_stripImages->Width() : 0, imageHeight = image ? m_stripImages->Height() : 0;
    canvas->Font()->Assign(Font());
    TColor color = Enabled() ? Font()->Color() : clGrayText;
    // Hot-tracked tabs take the system hot-light colour, but only while the control is enabled.
    if (index == m_hot && (style & TCS_HOTTRACK) && Enabled()) color = GetSysColor(COLOR_HOTLIGHT);
    canvas->Font()->SetColor(color);
    canvas->SetBkMode(TRANSPARENT);
    int textWidth = canvas->TextWidth(item.text), textHeight = canvas->TextHeight(item.text);
    int gap = image && !item.text.empty() ? kImageGap : 0;
    // Content is clipped to the tab's inner rectangle; the clip is restored at the end.
    int saved = canvas->SaveDC();
    canvas->IntersectClipRect(r);
    if (IsVertical(style)) {
        // Image first along the reading direction, the caption turned with the strip.
        bool left = !(style & TCS_RIGHT);
        int run = imageHeight + gap + textWidth;
        // The run of image, gap and caption is centred along the height; left-side strips read
        // bottom to top and so start from the bottom. With Top 0, Bottom 100 and a run of 60, left
        // starts at 80 and right at 20.
        int start = left ? r.Bottom - (r.Height() - run) / 2 : r.Top + (r.Height() - run) / 2;
        if (image) {
            int y = left ? start - imageHeight : start;
            m_stripImages->Draw(canvas, r.Left + (r.Width() - imageWidth) / 2, y, item.image, Enabled());
            start += left ? -(imageHeight + gap) : imageHeight + gap;
        }
        // Escapement is in tenths of a degree: 900 turns the caption to read upward, -900
        // downward.
        canvas->Font()->SetEscapement(left ? 900 : -900);
        canvas->Font()->SetColor(color);
        // Across the tab, the turned caption's height is centred in the width.
        int x = left ? r.Left + (r.Width() - textHeight) / 2 : r.Right - (r.Width() - textHeight) / 2;
        canvas->TextOut(x, start, item.text);
    } else {
        int run = imageWidth + gap + textWidth;
        // Width 80 and a run of 60 put the run at Left + 10.
        int x = r.Left + (r.Width() - run) / 2;
        if (style & TCS_FORCELABELLEFT) x = r.Left + kTabPaddingX - 2;
        if (image) {
            int imageX = (style & TCS_FORCEICONLEFT) ? r.Left + kTabPaddingX - 2 : x;
            m_stripImages->Draw(canvas, imageX, r.Top + (r.Height() - imageHeight) / 2, item.image, Enabled());
            if (style & TCS_FORCEICONLEFT) {
                int rest = imageX + imageWidth + gap;
                // With the icon forced left, the caption is centred in the space to the icon's
                // right but never starts left of that space.
                if (!(style & TCS_FORCELABELLEFT)) x = std::max(rest, rest + (r.Right - rest - textWidth) / 2);
                else x = rest;
            } else {
                x += imageWidth + gap;
            }
        }
        canvas->TextOut(x, r.Top + (r.Height() - textHeight) / 2, item.text);
    }
    canvas->RestoreDC(saved);
}

// The arrow area is split into a back and a forward button; back is enabled while the strip is
// scrolled, forward while the first visible tab is not the last.
void TCustomTabControl::PaintScrollArrows(TCanvas* canvas) {
    const TRect& arrows = m_layout.ScrollArrows;
    int half = arrows.Width() / 2;
    TRect back = Rect(arrows.Left, arrows.Top, arrows.Left + half, arrows.Bottom);
    TRect forward = Rect(arrows.Left + half, arrows.Top, arrows.Right, arrows.Bottom);
    for (TRect button : {back, forward}) {
        // BF_ADJUST shrinks the button to its interior, so the triangle is centred inside the
        // edge.
        canvas->DrawEdge(button, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST | BF_SOFT);
        bool isBack = button.Left < forward.Left;
        bool enabled = isBack ? m_firstVisible > 0 : m_firstVisible < static_cast<int>(m_items.size()) - 1;
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(enabled ? clBtnText : clGrayText);
        // A small solid triangle pointing the way the strip moves.
        int cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
        // Four columns of height 1, 3, 5 and 7: for back, the 1-high tip is at cx - 2 and it
        // widens rightwards, so it points left; forward mirrors it.
        for (int i = 0; i < 4; ++i) {
            int x = isBack ? cx - 2 + i : cx + 1 - i;
            canvas->FillRect(Rect(x, cy - i, x + 1, cy + i + 1));
        }
    }
}

void RegisterTabControlClasses() {
    // Unlike TAnimate's registration, no Creatable() call is made here; only the listed style
    // properties and the two events are registered.
    TClassRegistrar<TCustomTabControl>("TCustomTabControl", "TWinControl")
        .Bool("HotTrack", &TCustomTabControl::HotTrack, &TCustomTabControl::SetHotTrack)
        .Bool("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine)
        .Bool("ScrollOpposite", &TCustomTabControl::ScrollOpposite, &TCustomTabControl::SetScrollOpposite)
        .Integer("TabHeight", &TCustomTabControl::TabHeight, &TCustomTabControl::SetTabHeight)
        .Integer("TabWidth", &TCustomTabControl::TabWidth, &TCustomTabControl::SetTabWidth)
        .Event("OnChange", &TCustomTabControl::OnChange)
        .Event("OnChanging", &TCustomTabControl::OnChanging);
}
