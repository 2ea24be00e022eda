// Menus: items with '&' accelerators, check marks, default items and click events, in a
// main menu (the form's menu bar) or a popup menu. The toolkit's menus are rebuilt from
// the items whenever they are shown, so the items are the only state.
// A menu owns its items; an item owns its sub-items.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Classes.h"
#include "ui/Types.h"

class QMenu;
class QMenuBar;

using TShortCut = unsigned;  // virtual key | scCtrl/scShift/scAlt
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return m_checked; }
    void SetChecked(bool checked);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Default() const { return m_default; }
    void SetDefault(bool value);
    bool RadioItem() const { return m_radioItem; }
    void SetRadioItem(bool value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int value) { m_groupIndex = value; }
    TShortCut ShortCut() const { return m_shortCut; }
    void SetShortCut(TShortCut value);
    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& hint) { m_hint = hint; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    int Count() const { return static_cast<int>(m_items.size()); }
    TMenuItem* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
    TMenuItem* Parent() const { return m_parent; }
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int IndexOf(const TMenuItem* item) const;
    bool IsLine() const { return m_caption == "-"; }

    virtual void Click();
    TNotifyEvent OnClick;

private:
    friend class TMenu;
    void Changed();
    std::string m_caption;
    bool m_checked = false, m_enabled = true, m_visible = true, m_default = false, m_radioItem = false;
    int m_groupIndex = 0;
    TShortCut m_shortCut = 0;
    std::string m_hint;
    int m_tag = 0;
    TMenuItem* m_parent = nullptr;
    std::vector<TMenuItem*> m_items;  // owned
    class TMenu* m_menu = nullptr;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    TMenuItem* Items() const { return m_items.get(); }
    // The item whose caption's accelerator is key, among the visible top-level items.
    TMenuItem* FindAccelerator(char key) const;
    // Fills a toolkit menu with the items (the default item in bold).
    static void FillMenu(QMenu* menu, TMenuItem* items);

    TNotifyEvent OnChange;

private:
    friend class TMenuItem;
    std::unique_ptr<TMenuItem> m_items;
};

class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
    void FillMenuBar(QMenuBar* bar);
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    bool AutoPopup() const { return m_autoPopup; }
    void SetAutoPopup(bool value) { m_autoPopup = value; }
    TPopupAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TPopupAlignment value) { m_alignment = value; }
    TComponent* PopupComponent() const { return m_popupComponent; }
    void SetPopupComponent(TComponent* component) { m_popupComponent = component; }
    // Shows the menu at a screen point. On a display it returns once the menu has
    // closed (and the chosen item has clicked); headless it shows and returns at once.
    virtual void Popup(int x, int y);

    TNotifyEvent OnPopup;

private:
    bool m_autoPopup = true;
    TPopupAlignment m_alignment = paLeft;
    TComponent* m_popupComponent = nullptr;
};

// "&File" -> 'F'; 0 when the caption has no accelerator.
char GetHotkey(const std::string& caption);
bool IsAccel(char key, const std::string& caption);
std::string StripHotkey(const std::string& caption);

void RegisterMenusClasses();
