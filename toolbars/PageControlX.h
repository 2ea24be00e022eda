// TCustomPageControlX and its pages TTabSheetX: a tab control whose tabs stand for
// pages, each page a windowed control filling the display area; the tab of the active
// page is selected and only that page shows. Ctrl+Tab and Ctrl+Shift+Tab turn the pages.
//
// Pages are owned by their form, not by the page control: the page control keeps them
// in page order and lets go of them when it goes. A page's tab shows while the page
// belongs to a page control and TabVisible is set, so tab indexes and page indexes
// differ once a tab is hidden: tabs, their images, hints and rectangles are always
// found through the tab index.
#pragma once

#include <vector>

#include "toolbars/TabControlX.h"

class TCustomPageControlX;
class TTabSheetX;

using TTabSheetXEvent = std::function<void(TObject* ASheet)>;

class TTabSheetX : public TWinControl {
public:
    explicit TTabSheetX(TComponent* Owner);
    ~TTabSheetX() override;

    TCustomPageControlX* PageControl() const { return m_pageControl; }
    // Leaves the former page control, takes the new one as parent and joins its pages
    // at the end.
    void SetPageControl(TCustomPageControlX* Value);
    // Position in the page control's pages; -1 without one.
    int PageIndex() const;
    // EListError "Index de page incorect" above the last page.
    void SetPageIndex(int Value);
    // Position among the tabs showing; -1 when the page has no tab.
    int TabIndex() const;
    bool TabVisible() const { return m_tabVisible; }
    void SetTabVisible(bool Value);
    bool TabShowing() const { return m_tabShowing; }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    TFont* TabFont() const { return m_tabFont.get(); }
    void SetTabFont(const TFont* Value) { m_tabFont->Assign(Value); }
    // A page control as the parent makes the page one of its pages.
    void SetParent(TWinControl* AParent) override;

    TTabSheetXEvent OnDestroy;

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void PaintWindow(TCanvas* Canvas) override;

private:
    friend class TCustomPageControlX;
    void UpdateTabShowing();
    // Fills the band between the page control's border and the page in the page's colour.
    void PaintBorder(TCanvas* Canvas);
    void PaintBorderNow();

    TCustomPageControlX* m_pageControl = nullptr;
    bool m_tabVisible = true;
    bool m_tabShowing = false;
    int m_imageIndex = -1;
    std::unique_ptr<TFont> m_tabFont;
};

class TCustomPageControlX : public TCustomTabControlX {
public:
    explicit TCustomPageControlX(TComponent* Owner);
    ~TCustomPageControlX() override;

    TTabSheetX* ActivePage() const { return m_activePage; }
    // A page of another control is ignored; nullptr shows no page.
    void SetActivePage(TTabSheetX* Page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    TTabSheetX* Pages(int Index) const { return m_pages.at(static_cast<std::size_t>(Index)); }
    // The page whose tab is TabIndex, or nullptr.
    TTabSheetX* PageForTab(int TabIndex);
    // The page after (or before) CurPage, round the ends, whose tab shows when asked.
    TTabSheetX* FindNextPage(TTabSheetX* CurPage, bool GoForward, bool CheckTabShowing) const;
    // Ctrl+Tab: to the next (or previous) page with a tab, when the change is allowed.
    void SelectNextPage(bool GoForward);
    void SetTabPosition(TTabPosition Value) override;
    void ShowControl(TControl* AControl) override;

protected:
    void Change() override;
    void Dispatch(TMessage& Message) override;
    void PaintWindow(TCanvas* Canvas) override;
    void UpdateTabImages() override;
    void PrepareTabCanvas(int TabIndex, TColor TabColor) override;
    const TFont* TabMeasureFont(int TabIndex) override;
    std::string TabHint(int TabIndex) override;
    bool TabEnabled(int TabIndex) override;
    void SelectionChanging() override;
    void SelectionChanged() override;

private:
    friend class TTabSheetX;
    void InsertPage(TTabSheetX* Page);
    void RemovePage(TTabSheetX* Page);
    void InsertTab(TTabSheetX* Page);
    void DeleteTab(int TabIndex);
    void MoveTab(int CurIndex, int NewIndex);
    void ChangeActivePage(TTabSheetX* Page);
    void UpdateActivePage();

    std::vector<TTabSheetX*> m_pages;  // not owned
    TTabSheetX* m_activePage = nullptr;
    TTabSheetX* m_previousPage = nullptr;  // active when the user's change began
};

class TPageControlX : public TCustomPageControlX {
public:
    using TCustomPageControlX::TCustomPageControlX;
};

void RegisterPageControlXClasses();
