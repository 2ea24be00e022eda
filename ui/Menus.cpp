/*
 * Turns menu item trees into Qt menus. Captions mark their accelerator with '&' and use a doubled
 * '&' for a literal one, which the hotkey helpers parse. Each TMenuItem owns and frees its
 * sub-items, and a change made through a setter, Insert or Remove climbs the parent chain to the
 * owning TMenu's OnChange. TMenu holds a root item for its top level. FillMenu and FillMenuBar
 * rebuild toolkit menus from the current tree and hook each action's trigger to the item's Click,
 * sending errors to the application. TPopupMenu::Popup builds and shows a fresh menu on each call.
 */
#include "ui/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cctype>

#include "ui/Forms.h"
#include "ui/QtText.h"
#include "ui/TypInfo.h"

char GetHotkey(const std::string& caption) {
    // Stops one short of the end, since a trailing '&' marks nothing.
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        // "&&" is a literal ampersand and is skipped as a pair, so "R&&D" has no hotkey while
        // "Save &As" has 'A'.
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    }
    return 0;
}

bool IsAccel(char key, const std::string& caption) {
    char hotkey = GetHotkey(caption);
    // Compares in upper case, so 'a' matches "Save &As". A caption without a hotkey never matches,
    // even for key 0.
    return hotkey && hotkey == std::toupper(static_cast<unsigned char>(key));
}

std::string StripHotkey(const std::string& caption) {
    std::string result;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // An '&' is dropped and the next character is kept as it is, so "&&" becomes "&" and
        // "&File" becomes "File"; a final '&' is dropped.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        else if (caption[i] == '&') continue;
        result += caption[i];
    }
    return result;
}

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
    // Each child is detached before it is deleted, so its destructor does not call Remove on this
    // item during teardown.
    while (!m_items.empty()) {
        TMenuItem* item = m_items.back();
        m_items.pop_back();
        item->m_parent = nullptr;
        delete item;
    }
    // Then the item leaves its own parent, which notifies the menu.
    if (m_parent) m_parent->Remove(this);
}

void TMenuItem::Changed() {
    // Walks up to the nearest item tied to a menu that has OnChange and fires only that one. In
    // this code only a menu's root item gets m_menu.
    for (TMenuItem* item = this; item; item = item->m_parent)
        if (item->m_menu && item->m_menu->OnChange) {
            item->m_menu->OnChange(item->m_menu);
            return;
        }
}

void TMenuItem::SetCaption(const std::string& caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    Changed();
}

void TMenuItem::SetChecked(bool checked) {
    if (checked == m_checked) return;
    m_checked = checked;
    // A checked radio item unchecks the others of its group.
    if (checked && m_radioItem && m_parent)
        for (TMenuItem* sibling : m_parent->m_items)
            if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
                sibling->m_checked = false;
    Changed();
}

void TMenuItem::SetEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Changed();
}

void TMenuItem::SetVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    Changed();
}

void TMenuItem::SetDefault(bool value) {
    if (value == m_default) return;
    // Clears every sibling, itself included, so making one item default takes that flag from any
    // other child of the same parent.
    if (value && m_parent)
        for (TMenuItem* sibling : m_parent->m_items) sibling->m_default = false;
    m_default = value;
    Changed();
}

void TMenuItem::SetRadioItem(bool value) {
    // There is no equality check, so every call notifies.
    m_radioItem = value;
    Changed();
}

void TMenuItem::SetShortCut(TShortCut value) {
    m_shortCut = value;
    Changed();
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    // An item that already has a parent must be removed first. The index may equal Count, which
    // appends.
    if (item->m_parent) throw EInvalidOperation("Menu inserted twice");
    if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
    m_items.insert(m_items.begin() + index, item);
    item->m_parent = this;
    Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    // Throws for an item that is not a direct child.
    if (it == m_items.end()) throw EInvalidOperation("Sub-menu is not in menu");
    m_items.erase(it);
    item->m_parent = nullptr;
    Changed();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TMenuItem::Click() {
    // A disabled item, or one without a handler, does nothing.
    if (m_enabled && OnClick) OnClick(this);
}

// The root item holds the top-level items and points back at this menu, which is how Changed from
// any item reaches OnChange.
TMenu::TMenu(TComponent* owner) : TComponent(owner), m_items(std::make_unique<TMenuItem>(nullptr)) {
    m_items->m_menu = this;
}

TMenu::~TMenu() = default;

TMenuItem* TMenu::FindAccelerator(char key) const {
    // Only top-level items are searched. Hidden or disabled ones are passed over, and the first
    // match wins.
    for (int i = 0; i < m_items->Count(); ++i) {
        TMenuItem* item = m_items->Items(i);
        if (item->Visible() && item->Enabled() && IsAccel(key, item->Caption())) return item;
    }
    return nullptr;
}

namespace {

QKeySequence ShortCutToKeys(TShortCut shortCut) {
    if (!shortCut) return QKeySequence();
    // The low byte is the key code. Codes 0x70 to 0x87 become F1 to F24, and letters and digits,
    // whose codes equal Qt's key values, pass through unchanged.
    int key = static_cast<int>(shortCut & 0xFF);
    int qtKey = key;
    if (key >= 0x70 && key <= 0x87) qtKey = Qt::Key_F1 + (key - 0x70);
    else if (key == 0x2E) qtKey = Qt::Key_Delete;
    else if (key == 0x2D) qtKey = Qt::Key_Insert;
    int modifiers = 0;
    if (shortCut & scCtrl) modifiers |= Qt::CTRL;
    if (shortCut & scShift) modifiers |= Qt::SHIFT;
    if (shortCut & scAlt) modifiers |= Qt::ALT;
    return QKeySequence(qtKey | modifiers);
}

// An error in the handler goes to the application's error display, not into the toolkit.
void ConnectClick(QAction* action, TMenuItem* item) {
    QObject::connect(action, &QAction::triggered, [item] {
        try {
            item->Click();
        } catch (...) {
            Application->HandleException(item);
        }
    });
}

void AddItem(QMenu* menu, TMenuItem* item) {
    // Hidden items add nothing, not even a separator.
    if (!item->Visible()) return;
    if (item->IsLine()) {
        menu->addSeparator();
        return;
    }
    QString text = ToQString(item->Caption());  // '&' marks the accelerator in both worlds
    // An item with sub-items becomes a submenu filled recursively, and its own Click is not
    // connected.
    if (item->Count() > 0) {
        QMenu* sub = menu->addMenu(text);
        sub->setEnabled(item->Enabled());
        TMenu::FillMenu(sub, item);
        return;
    }
    QAction* action = menu->addAction(text);
    action->setEnabled(item->Enabled());
    // Radio items are checkable even while unchecked; plain items are checkable only while
    // checked.
    action->setCheckable(item->Checked() || item->RadioItem());
    action->setChecked(item->Checked());
    action->setShortcut(ShortCutToKeys(item->ShortCut()));
    if (item->Default()) menu->setDefaultAction(action);
    ConnectClick(action, item);
}

}  // namespace

void TMenu::FillMenu(QMenu* menu, TMenuItem* items) {
    // Clears first, so each call rebuilds the menu from the current tree.
    menu->clear();
    for (int i = 0; i < items->Count(); ++i) AddItem(menu, items->Items(i));
}

void TMainMenu::FillMenuBar(QMenuBar* bar) {
    // Rebuilt from scratch on each call, as FillMenu does.
    bar->clear();
    TMenuItem* items = Items();
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem* item = items->Items(i);
        if (!item->Visible()) continue;
        if (item->Count() == 0) {
            // A command on the bar itself: an action, since a click (or its Alt key) on an
            // empty menu would only open that menu.
            QAction* action = bar->addAction(ToQString(item->Caption()));
            action->setEnabled(item->Enabled());
            ConnectClick(action, item);
            continue;
        }
        QMenu* menu = bar->addMenu(ToQString(item->Caption()));
        menu->setEnabled(item->Enabled());
        FillMenu(menu, item);
    }
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
    // OnPopup runs before the menu is built, so changes it makes to the items show in this popup.
    if (OnPopup) OnPopup(this);
    auto* menu = new QMenu();
    FillMenu(menu, Items());
    QPoint at(x, y);
    // Right and centre alignment shift the menu left by its size hint, so its right edge or middle
    // falls on x.
    if (m_alignment == paRight) at.rx() -= menu->sizeHint().width();
    else if (m_alignment == paCenter) at.rx() -= menu->sizeHint().width() / 2;
    if (IsHeadless()) {
        // In headless mode the menu is shown without blocking and deletes itself when closed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
        return;
    }
    // Freed only once exec has returned: a chosen item's handler may pump the toolkit's
    // events, which must not delete the menu under the loop still running it.
    menu->exec(at);
    menu->deleteLater();
}

void RegisterMenusClasses() {
    // Published properties for stored forms; ShortCut is stored as an integer of type TShortCut.
    TClassRegistrar<TMenuItem>("TMenuItem", "TComponent").Creatable()
        .String("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption)
        .Bool("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked)
        .Bool("Default", &TMenuItem::Default, &TMenuItem::SetDefault)
        .Bool("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled)
        .Integer("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex)
        .String("Hint", &TMenuItem::Hint, &TMenuItem::SetHint)
        .Bool("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem)
        .Integer("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, "TShortCut")
        .Integer("Tag", &TMenuItem::Tag, &TMenuItem::SetTag)
        .Bool("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible)
        .Event("OnClick", &TMenuItem::OnClick);
    TClassRegistrar<TMenu>("TMenu", "TComponent");
    TClassRegistrar<TMainMenu>("TMainMenu", "TMenu").Creatable();
    TClassRegistrar<TPopupMenu>("TPopupMenu", "TMenu").Creatable()
        .Enum("Alignment", "TPopupAlignment", {"paLeft", "paRight", "paCenter"}, &TPopupMenu::Alignment,
              &TPopupMenu::SetAlignment)
        .Bool("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup)
        .Event("OnPopup", &TPopupMenu::OnPopup);
}
