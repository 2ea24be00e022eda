/*
 * Keeps a page control's page list in step with its tab list. Only pages whose tab shows have a
 * tab, and the tabs follow page order. Pages join through SetParent or SetPageControl, which call
 * InsertPage, and leave through RemovePage. UpdateTabShowing adds or drops a page's tab as
 * membership and TabVisible change, and each tab insert or delete ends by making the selected
 * tab's page active. ChangeActivePage shows one page, hides the former one and carries form focus
 * across. The control asks the page behind each tab for that tab's colours, font, hint and
 * enabling.
 */
#include "toolbars/PageControlX.h"

#include <algorithm>

#include "toolbars/ComCtlX.h"
#include "ui/Forms.h"
#include "ui/TypInfo.h"

// --- TTabSheetX ---------------------------------------------------------------------

TTabSheetX::TTabSheetX(TComponent* Owner) : TWinControl(Owner), m_tabFont(std::make_unique<TFont>()) {
    // A new page fills the display area and stays hidden until it becomes active.
    SetAlign(alClient);
    m_controlStyle = (m_controlStyle | csAcceptsControls | csOpaque | csNoDesignVisible) & ~csFramed;
    SetVisible(false);
    m_tabFont->SetName("Arial");
    // A tab font change repaints the page control only while this page has a tab there.
    m_tabFont->OnChange = [this](TObject*) {
        if (m_pageControl && m_tabShowing) m_pageControl->Invalidate();
    };
}

TTabSheetX::~TTabSheetX() {
    // OnDestroy fires before the page leaves its control, so handlers still find it listed there.
    if (OnDestroy) OnDestroy(this);
    if (m_pageControl) m_pageControl->RemovePage(this);
}

void TTabSheetX::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    // With these class styles removed, a resize does not force a repaint of the whole page.
    Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TTabSheetX::SetParent(TWinControl* AParent) {
    // A page-control parent goes through SetPageControl so the page is also listed. Any other
    // parent, or none, first makes the page leave its control.
    if (auto* pageControl = dynamic_cast<TCustomPageControlX*>(AParent)) {
        SetPageControl(pageControl);
        return;
    }
    // Away from its page control, the page is none of its pages any more.
    if (m_pageControl) m_pageControl->RemovePage(this);
    TWinControl::SetParent(AParent);
}

void TTabSheetX::SetPageControl(TCustomPageControlX* Value) {
    // Setting the same control again does nothing, so a page is never listed twice.
    if (Value == m_pageControl) return;
    if (m_pageControl) m_pageControl->RemovePage(this);
    TWinControl::SetParent(Value);
    if (Value) Value->InsertPage(this);
}

int TTabSheetX::PageIndex() const {
    if (!m_pageControl) return -1;
    const auto& pages = m_pageControl->m_pages;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheetX::SetPageIndex(int Value) {
    if (!m_pageControl) return;
    auto& pages = m_pageControl->m_pages;
    const int count = static_cast<int>(pages.size());
    // Above the last index this throws at once, the same index returns, and a negative index
    // throws. For pages A, B, C with B moved to 0, B is erased from 1 and inserted at 0, giving B,
    // A, C.
    if (Value > count - 1) throw EListError("Index de page incorect");
    const int current = PageIndex();
    if (Value == current) return;
    if (Value < 0) throw EListError(Format("List index out of bounds (%d)", Value));
    const int oldTab = TabIndex();
    pages.erase(pages.begin() + current);
    pages.insert(pages.begin() + Value, this);
    // Only a page with a tab has a tab to move, from its old tab index to the new one.
    if (m_tabShowing) m_pageControl->MoveTab(oldTab, TabIndex());
}

int TTabSheetX::TabIndex() const {
    // Counts the pages before this one whose tab shows. With A, a hidden B, then C, C's tab index
    // is 1 while its page index is 2.
    if (!m_tabShowing || !m_pageControl) return -1;
    int index = 0;
    for (TTabSheetX* page : m_pageControl->m_pages) {
        if (page == this) return index;
        if (page->m_tabShowing) ++index;
    }
    return -1;
}

void TTabSheetX::SetTabVisible(bool Value) {
    if (Value == m_tabVisible) return;
    m_tabVisible = Value;
    UpdateTabShowing();
}

void TTabSheetX::UpdateTabShowing() {
    const bool show = m_pageControl && m_tabVisible;
    if (show == m_tabShowing) return;
    if (show) {
        m_tabShowing = true;
        // The flag is set first so that TabIndex, which InsertTab calls, counts this page.
        m_pageControl->InsertTab(this);
    } else {
        // The index is taken before the flag clears, because TabIndex returns -1 for a page
        // without a tab.
        const int tab = TabIndex();
        m_tabShowing = false;
        m_pageControl->DeleteTab(tab);
    }
}

void TTabSheetX::SetImageIndex(int Value) {
    // The index is stored even without a tab, so InsertTab can use it when the tab shows again.
    m_imageIndex = Value;
    // A page without a tab has no image to change.
    if (m_pageControl && m_tabShowing) m_pageControl->SetTabImage(TabIndex(), Value);
}

void TTabSheetX::Dispatch(TMessage& Message) {
    // A caption change renames the page's tab.
    if (Message.Msg == CM_TEXTCHANGED && m_pageControl && m_tabShowing)
        m_pageControl->Tabs()->SetStrings(TabIndex(), Caption());
    if (Message.Msg == CM_COLORCHANGED && m_pageControl && m_tabShowing) m_pageControl->Invalidate();
    // Each paint of the page also fills the border band on the page control at once.
    if (Message.Msg == win::WM_PAINT) PaintBorderNow();
    TWinControl::Dispatch(Message);
}

void TTabSheetX::PaintWindow(TCanvas* Canvas) {
    // The page paints all of itself: its colour first.
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    Canvas->FillRect(ClientRect());
}

void TTabSheetX::PaintBorderNow() {
    if (!m_pageControl || !m_pageControl->HandleAllocated()) return;
    // The canvas is on the page control, because the band lies outside the page.
    TControlCanvas canvas(m_pageControl);
    canvas.Bind();
    if (canvas.HandleAllocated()) PaintBorder(&canvas);
}

void TTabSheetX::PaintBorder(TCanvas* Canvas) {
    TCustomPageControlX* control = m_pageControl;
    // Only the default tab style gets the band.
    if (!control || control->TabStyle() != tsDefault) return;
    TRect d = control->ClientRect();
    InflateRect(d, -2, -2);
    TRect tab;
    const int index = TabIndex();
    // The band's inner side follows the tab strip. With tabs on top and the tab's bottom at 22,
    // the top becomes 24. The other sides stay 2 pixels in from the client edge.
    if (index >= 0 && TabCtrl_GetItemRect(control, index, tab)) {
        switch (control->TabPosition()) {
        case tpTop: d.Top = tab.Bottom + 2; break;
        case tpBottom: d.Bottom = tab.Top - 2; break;
        case tpLeft: d.Left = tab.Right + 2; break;
        case tpRight: d.Right = tab.Left - 2; break;
        }
    } else {
        // No tab to measure from: the display area's own edge.
        d = control->DisplayRect();
        // Grows the display rectangle by 2 so the band lies just outside it.
        InflateRect(d, 2, 2);
    }
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color());
    // Four strips, 2 pixels deep, are filled: right, left, bottom and top. The top strip is 4
    // pixels deep unless the tabs are on top.
    Canvas->FillRect(Rect(d.Right - 2, d.Top, d.Right, d.Bottom));
    Canvas->FillRect(Rect(d.Left, d.Top, d.Left + 2, d.Bottom));
    Canvas->FillRect(Rect(d.Left, d.Bottom - 2, d.Right, d.Bottom));
    Canvas->FillRect(Rect(d.Left, d.Top, d.Right, d.Top + (control->TabPosition() == tpTop ? 2 : 4)));
}

// --- TCustomPageControlX ------------------------------------------------------------

TCustomPageControlX::TCustomPageControlX(TComponent* Owner) : TCustomTabControlX(Owner) {
    // Assignment replaces the inherited style flags with double clicks alone.
    m_controlStyle = csDoubleClicks;
}

TCustomPageControlX::~TCustomPageControlX() {
    // The pages outlive the list (their form frees them): they forget this control.
    for (TTabSheetX* page : m_pages) {
        // Clearing these keeps a page's later SetParent or destructor from calling back into this
        // control.
        page->m_pageControl = nullptr;
        page->m_tabShowing = false;
    }
    m_pages.clear();
}

TTabSheetX* TCustomPageControlX::PageForTab(int TabIndex) {
    // An out-of-range tab gives nullptr. Otherwise the result is the page InsertTab stored as the
    // tab's object.
    if (TabIndex < 0 || TabIndex >= Tabs()->Count()) return nullptr;
    return dynamic_cast<TTabSheetX*>(Tabs()->Objects(TabIndex));
}

void TCustomPageControlX::InsertPage(TTabSheetX* Page) {
    // Appended at the end, so the page's tab index counts every showing tab before it.
    m_pages.push_back(Page);
    Page->m_pageControl = this;
    Page->UpdateTabShowing();
}

void TCustomPageControlX::RemovePage(TTabSheetX* Page) {
    // Clears the active and previous references first, so none is left pointing at the departing
    // page.
    if (m_activePage == Page) SetActivePage(nullptr);
    if (m_previousPage == Page) m_previousPage = nullptr;
    if (Page->m_tabShowing) {
        const int tab = Page->TabIndex();
        Page->m_tabShowing = false;
        DeleteTab(tab);
    }
    Page->m_pageControl = nullptr;
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), Page), m_pages.end());
}

void TCustomPageControlX::InsertTab(TTabSheetX* Page) {
    const int tab = Page->TabIndex();
    // The page is stored as the tab's object, and PageForTab reads it back from there.
    Tabs()->InsertObject(tab, Page->Caption(), Page);
    // A tab shown again keeps the page's image.
    if (Images()) SetTabImage(tab, Page->ImageIndex());
    // Inserting or deleting a tab can shift the selection, so the active page is brought back in
    // line with the selected tab.
    UpdateActivePage();
}

void TCustomPageControlX::DeleteTab(int TabIndex) {
    Tabs()->Delete(TabIndex);
    UpdateActivePage();
}

void TCustomPageControlX::MoveTab(int CurIndex, int NewIndex) {
    // Caption, image, page and selection are read before the delete, because the tab is gone from
    // the list in between.
    const bool selected = TabIndex() == CurIndex;
    const int image = TabImage(CurIndex);
    const std::string caption = Tabs()->Strings(CurIndex);
    TObject* page = Tabs()->Objects(CurIndex);
    Tabs()->Delete(CurIndex);
    Tabs()->InsertObject(NewIndex, caption, page);
    if (Images()) SetTabImage(NewIndex, image);
    // The active page's tab stays the selected one where it went.
    if (selected) SetTabIndex(NewIndex);
}

void TCustomPageControlX::UpdateActivePage() {
    // With no tab selected, the active page stays as it is.
    if (TabIndex() >= 0) SetActivePage(PageForTab(TabIndex()));
}

void TCustomPageControlX::SetActivePage(TTabSheetX* Page) {
    if (Page && Page->PageControl() != this) return;
    ChangeActivePage(Page);
    // nullptr, or a page without a tab, selects tab -1.
    SetTabIndex(Page ? Page->TabIndex() : -1);
}

void TCustomPageControlX::ChangeActivePage(TTabSheetX* Page) {
    if (m_activePage == Page) return;
    TCustomForm* form = ParentForm();
    // Focus inside the old page first moves to the page itself, so it can be handed to the new
    // page before the old one hides.
    if (form && m_activePage && m_activePage->ContainsControl(form->ActiveControl()))
        form->SetActiveControl(m_activePage);
    if (Page) {
        Page->BringToFront();
        Page->SetVisible(true);
        if (form && m_activePage && form->ActiveControl() == m_activePage)
            form->SetActiveControl(Page->CanFocus() ? static_cast<TWinControl*>(Page) : this);
        Page->PaintBorderNow();
    }
    // The old page hides only after the new one is in front and visible.
    if (m_activePage) m_activePage->SetVisible(false);
    m_activePage = Page;
    if (form && m_activePage && form->ActiveControl() == m_activePage)
        if (TWinControl* first = m_activePage->FindNextControl(nullptr, true, true, false)) first->SetFocus();
}

void TCustomPageControlX::Change() {
    // The selected tab's page becomes active before the base class runs its change handling.
    if (TabIndex() >= 0) SetActivePage(PageForTab(TabIndex()));
    TCustomTabControlX::Change();
}

void TCustomPageControlX::SelectionChanging() {
    // Remembered so that SelectionChanged can return to this page.
    m_previousPage = m_activePage;
}

void TCustomPageControlX::SelectionChanged() {
    Change();
    // A disabled page cannot be turned to: the former one comes back, without a second
    // OnChange.
    if (m_activePage && !m_activePage->Enabled()) SetActivePage(m_previousPage);
    m_previousPage = nullptr;
}

TTabSheetX* TCustomPageControlX::FindNextPage(TTabSheetX* CurPage, bool GoForward, bool CheckTabShowing) const {
    const int count = PageCount();
    if (count == 0) return nullptr;
    auto it = std::find(m_pages.begin(), m_pages.end(), CurPage);
    // A page not in the list starts from the far end, so the search begins at the first page going
    // forward or the last going back. With four pages, starting at index 3 and going forward
    // visits 0, 1, 2, then 3 again, where the loop ends.
    int start = it == m_pages.end() ? (GoForward ? count - 1 : 0) : static_cast<int>(it - m_pages.begin());
    int i = start;
    do {
        i = GoForward ? (i + 1) % count : (i + count - 1) % count;
        TTabSheetX* page = m_pages[static_cast<std::size_t>(i)];
        if (!CheckTabShowing || page->TabShowing()) return page;
    } while (i != start);
    return nullptr;
}

void TCustomPageControlX::SelectNextPage(bool GoForward) {
    TTabSheetX* page = FindNextPage(m_activePage, GoForward, true);
    // FindNextPage can return the active page itself when no other tab shows, and that counts as
    // no change.
    if (page && page != m_activePage && CanChange()) {
        SetTabIndex(page->TabIndex());
        Change();
    }
}

void TCustomPageControlX::SetTabPosition(TTabPosition Value) {
    const TTabPosition old = TabPosition();
    TCustomTabControlX::SetTabPosition(Value);
    // Nothing is laid out again without a handle, with the same side, or with no active page.
    if (!HandleAllocated() || TabPosition() == old || !m_activePage) return;
    // Through a neighbour and back, so the pages are laid out for the new side.
    TTabSheetX* former = m_activePage;
    const int index = former->PageIndex();
    TTabSheetX* neighbour = nullptr;
    // Prefers the next page, then the previous one. A single page has no neighbour and is simply
    // set again.
    if (index + 1 < PageCount()) neighbour = Pages(index + 1);
    else if (index > 0) neighbour = Pages(index - 1);
    if (neighbour) SetActivePage(neighbour);
    SetActivePage(former);
}

void TCustomPageControlX::ShowControl(TControl* AControl) {
    auto* page = dynamic_cast<TTabSheetX*>(AControl);
    // Showing one of this control's own pages makes it active.
    if (page && page->PageControl() == this) SetActivePage(page);
    TCustomTabControlX::ShowControl(AControl);
}

void TCustomPageControlX::Dispatch(TMessage& Message) {
    // Ctrl+Tab goes forward and Ctrl+Shift+Tab goes back. The message then gets Result 1 and never
    // reaches the base class.
    if (Message.Msg == CM_DIALOGKEY && Message.WParam == static_cast<WPARAM>(VK_TAB)) {
        const TShiftState shift = KeyboardStateToShiftState();
        if (shift & ssCtrl) {
            SelectNextPage(!(shift & ssShift));
            Message.Result = 1;
            return;
        }
    }
    TCustomTabControlX::Dispatch(Message);
}

void TCustomPageControlX::PaintWindow(TCanvas* Canvas) {
    TCustomTabControlX::PaintWindow(Canvas);
    // The band is painted only while the active page is visible.
    if (m_activePage && m_activePage->Visible()) m_activePage->PaintBorder(Canvas);
}

void TCustomPageControlX::UpdateTabImages() {
    if (!Images()) return;
    // Skips pages whose image index is at or past the image list's count.
    for (TTabSheetX* page : m_pages)
        if (page->TabShowing() && page->ImageIndex() < Images()->Count())
            SetTabImage(page->TabIndex(), page->ImageIndex());
}

void TCustomPageControlX::PrepareTabCanvas(int TabIndex, TColor TabColor) {
    TTabSheetX* page = PageForTab(TabIndex);
    if (!page) {
        TCustomTabControlX::PrepareTabCanvas(TabIndex, TabColor);
        return;
    }
    // A page's tab takes the page's colour and its TabFont. Tabs without a page keep the base
    // drawing.
    Canvas()->Brush()->SetColor(page->Color());
    Canvas()->Font()->Assign(page->TabFont());
}

const TFont* TCustomPageControlX::TabMeasureFont(int TabIndex) {
    TTabSheetX* page = PageForTab(TabIndex);
    // The tab is measured with the page's Font, not its TabFont.
    return page ? page->Font() : Font();
}

std::string TCustomPageControlX::TabHint(int TabIndex) {
    TTabSheetX* page = PageForTab(TabIndex);
    // The page's own hint wins, and the control's hint stands in when it is empty.
    if (page && !page->Hint().empty()) return page->Hint();
    return Hint();
}

bool TCustomPageControlX::TabEnabled(int TabIndex) {
    TTabSheetX* page = PageForTab(TabIndex);
    // A tab without a page counts as enabled.
    return !page || page->Enabled();
}

void RegisterPageControlXClasses() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The base tab control's classes are registered first.
    RegisterTabControlXClasses();
    TClassRegistrar<TCustomPageControlX>("TCustomPageControlX", "TCustomTabControlX");
    TClassRegistrar<TPageControlX>("TPageControlX", "TCustomPageControlX")
        .Creatable()
        .Component<TTabSheetX>("ActivePage", "TTabSheetX", &TPageControlX::ActivePage, &TPageControlX::SetActivePage);
    TClassRegistrar<TTabSheetX>("TTabSheetX", "TWinControl")
        .Creatable()
        .Integer("ImageIndex", &TTabSheetX::ImageIndex, &TTabSheetX::SetImageIndex)
        .Integer("PageIndex", &TTabSheetX::PageIndex, &TTabSheetX::SetPageIndex)
        .Object("TabFont", "TFont", &TTabSheetX::TabFont)
        .Bool("TabVisible", &TTabSheetX::TabVisible, &TTabSheetX::SetTabVisible)
        .Event("OnDestroy", &TTabSheetX::OnDestroy);
}
