/*
 * Implements the class library's base objects. Assign lets the source decide how it copies itself
 * into another object. Components own their children and free them, and keep two-way
 * free-notification lists, so that whichever side is freed first tells the other. TStrings builds
 * lookup, text, comma text and counted updates on a few virtual primitives, and TStringList
 * supplies them over a vector with optional case-insensitive sorting and change events.
 * TCollection owns items made by a factory; each item unlinks itself on destruction, and every
 * change reaches OnUpdate unless an update is in progress.
 */
#include "ui/Classes.h"

#include <algorithm>

// The copy is done by the source's AssignTo. Since the base AssignTo raises, a pair of classes
// where neither side overrides Assign or AssignTo ends in EConvertError.
void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError("Cannot assign a nil to a TPersistent");
}

void TPersistent::AssignTo(TPersistent*) const {
    throw EConvertError("Cannot assign this object");
}

TComponent::TComponent(TComponent* owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole owned tree first, so children already report IsDestroying while the
    // notifications below run.
    Destroying();
    // Tell whoever asked that this component goes; each may drop its reference.
    while (!m_freeNotifies.empty()) {
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        // This component is dropped from the other's list before it is notified, so the other will
        // never call back into this freed object.
        auto& theirs = other->m_freeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, TOperation::opRemove);
    }
    // Owned components go last-created first, each leaving the list as it is freed.
    while (!m_components.empty()) {
        TComponent* child = m_components.back();
        // RemoveComponent clears the child's m_owner before the delete. The child's destructor
        // then skips its own removal from this list. The siblings are still told of the child's
        // removal through Notification.
        RemoveComponent(child);
        delete child;
    }
    if (m_owner) m_owner->RemoveComponent(this);
}

void TComponent::Destroying() {
    // The flag check stops the recursion at components that are already marked.
    if (m_state & csDestroying) return;
    m_state |= csDestroying;
    for (TComponent* child : m_components) child->Destroying();
}

void TComponent::SetName(const std::string& name) {
    m_name = name;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // An empty name never matches, so unnamed components cannot be found by an empty string.
    if (name.empty()) return nullptr;
    std::string wanted = UpperCase(name);
    for (TComponent* child : m_components)
        if (UpperCase(child->m_name) == wanted) return child;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
    // Null and self are ignored. The link is made in both directions, and duplicates are skipped,
    // so the lists hold each partner once.
    if (!component || component == this) return;
    auto add = [](std::vector<TComponent*>& list, TComponent* c) {
        if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
    };
    add(m_freeNotifies, component);
    add(component->m_freeNotifies, this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
    if (!component) return;
    auto drop = [](std::vector<TComponent*>& list, TComponent* c) {
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    };
    drop(m_freeNotifies, component);
    drop(component->m_freeNotifies, this);
}

void TComponent::InsertComponent(TComponent* component) {
    // Inserting a component that already has an owner moves it. It is first removed, with
    // notification, from its old owner.
    if (component->m_owner) component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(m_components.begin(), m_components.end(), component);
    // A component that is not owned by this one is ignored.
    if (it == m_components.end()) return;
    // Notification runs while component->m_owner still points here, so the base Notification
    // passes the removal on to the siblings.
    Notification(component, TOperation::opRemove);
    m_components.erase(std::find(m_components.begin(), m_components.end(), component));
    component->m_owner = nullptr;
}

void TComponent::Notification(TComponent* component, TOperation operation) {
    // Owned components hear of each other's removal, as free notification would tell them.
    if (operation == TOperation::opRemove && component->m_owner == this) {
        for (TComponent* child : m_components)
            if (child != component) child->Notification(component, operation);
    }
}

void TComponent::Loaded() {
    // Clears only the loading flag; every other state bit stays as it was.
    m_state &= ~csLoading;
}

// --- TStrings ---------------------------------------------------------------------

void TStrings::CheckIndex(int index, int limit) const {
    // Insert passes Count() + 1 as the limit, so inserting at Count() (appending) passes this
    // check while reading there does not.
    if (index < 0 || index >= limit) throw EListError(Format("List index out of bounds (%d)", index));
}

void TStrings::Put(int index, const std::string& value) {
    // The base version keeps the line's object and replaces the line by delete and insert. Both
    // steps run inside one update, so listeners are told once.
    TObject* object = GetObject(index);
    BeginUpdate();
    Delete(index);
    InsertObject(index, value, object);
    EndUpdate();
}

TObject* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

int TStrings::AddObject(const std::string& value, TObject* object) {
    int index = Count();
    InsertObject(index, value, object);
    // A sorted list may have put the line elsewhere.
    if (index < Count() && Get(index) == value && GetObject(index) == object) return index;
    return IndexOf(value);
}

void TStrings::InsertObject(int index, const std::string& value, TObject* object) {
    Insert(index, value);
    // A null object is not stored, so the object slot keeps what Insert gave it.
    if (object) PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& strings) {
    BeginUpdate();
    for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
    EndUpdate();
}

int TStrings::IndexOf(const std::string& value) const {
    std::string wanted = UpperCase(value);
    for (int i = 0; i < Count(); ++i)
        if (UpperCase(Get(i)) == wanted) return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object) return i;
    return -1;
}

// Only lines containing '=' count, and the name is the part before the first one. For example,
// "Key=a=b" matches "KEY", and Values returns "a=b".
int TStrings::IndexOfName(const std::string& name) const {
    std::string wanted = UpperCase(name);
    for (int i = 0; i < Count(); ++i) {
        std::string line = Get(i);
        std::size_t eq = line.find('=');
        if (eq != std::string::npos && UpperCase(line.substr(0, eq)) == wanted) return i;
    }
    return -1;
}

std::string TStrings::Values(const std::string& name) const {
    int index = IndexOfName(name);
    // A missing name and an empty value both give an empty string.
    if (index < 0) return std::string();
    std::string line = Get(index);
    return line.substr(line.find('=') + 1);
}

std::string TStrings::Text() const {
    std::string text;
    // Each line is followed by CRLF, so an empty list gives "" and ["a"] gives "a\r\n".
    for (int i = 0; i < Count(); ++i) text += Get(i) + "\r\n";
    return text;
}

void TStrings::SetText(const std::string& text) {
    BeginUpdate();
    Clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            Add(text.substr(start));
            break;
        }
        Add(text.substr(start, end - start));
        // A lone CR, a lone LF and CRLF each end one line. For example, "a\r\nb\nc" gives a, b, c;
        // "a\r\n" gives just "a"; "\r\r" gives two empty lines.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    EndUpdate();
}

std::string TStrings::CommaText() const {
    std::string result;
    for (int i = 0; i < Count(); ++i) {
        std::string line = Get(i);
        // Empty lines and lines with a space, comma or double quote are quoted, and embedded
        // quotes are doubled. For example, ["a","b c","","x\"y"] gives a,"b c","","x""y".
        bool quote = line.empty() || line.find_first_of(" ,\"") != std::string::npos;
        if (i) result += ',';
        if (!quote) {
            result += line;
            continue;
        }
        result += '"';
        for (char c : line) {
            if (c == '"') result += '"';
            result += c;
        }
        result += '"';
    }
    return result;
}

void TStrings::BeginUpdate() {
    // Only the outermost BeginUpdate calls SetUpdateState(true). EndUpdate ignores calls beyond
    // the matching count.
    if (m_updateCount++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Assign(const TPersistent* source) {
    if (auto* strings = dynamic_cast<const TStrings*>(source)) {
        // Assigning a list to itself does nothing. Another TStrings is copied line by line with
        // its objects, and any other source goes to the source's AssignTo.
        if (strings == this) return;
        BeginUpdate();
        Clear();
        AddStrings(*strings);
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

// --- TStringList ------------------------------------------------------------------

const std::string& TStringList::Strings(int index) const {
    CheckIndex(index, Count());
    // The reference points into the vector and is invalid after any insert, delete or clear.
    return m_items[static_cast<std::size_t>(index)].text;
}

void TStringList::Put(int index, const std::string& value) {
    CheckIndex(index, Count());
    Changing();
    // The text is changed in place, so the line keeps its object and position.
    m_items[static_cast<std::size_t>(index)].text = value;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index, Count());
    return m_items[static_cast<std::size_t>(index)].object;
}

void TStringList::PutObject(int index, TObject* object) {
    CheckIndex(index, Count());
    Changing();
    m_items[static_cast<std::size_t>(index)].object = object;
    Changed();
}

void TStringList::Insert(int index, const std::string& value) {
    CheckIndex(index, Count() + 1);
    Changing();
    if (m_sorted) {
        // A sorted list keeps its order whatever the index asked for.
        auto at = std::upper_bound(m_items.begin(), m_items.end(), value,
                                   [](const std::string& v, const Item& item) {
                                       return UpperCase(v) < UpperCase(item.text);
                                   });
        m_items.insert(at, Item{value, nullptr});
    } else {
        m_items.insert(m_items.begin() + index, Item{value, nullptr});
    }
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count());
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events.
    if (m_items.empty()) return;
    Changing();
    m_items.clear();
    Changed();
}

int TStringList::IndexOf(const std::string& value) const {
    return TStrings::IndexOf(value);
}

void TStringList::Sort() {
    Changing();
    // A stable sort keeps lines that are equal when case is ignored in their current order.
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        return UpperCase(a.text) < UpperCase(b.text);
    });
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == m_sorted) return;
    // Turning sorting on sorts the existing lines; turning it off keeps the current order.
    if (sorted) Sort();
    m_sorted = sorted;
}

void TStringList::SetUpdateState(bool updating) {
    // OnChanging fires when the outermost update begins and OnChange when it ends. Changing and
    // Changed stay silent in between, so a batch yields one pair of events.
    if (updating) {
        if (OnChanging) OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

void TStringList::Changing() {
    if (!Updating() && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
    if (!Updating() && OnChange) OnChange(this);
}

void TStringList::Assign(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TStringList*>(source)) {
        if (list == this) return;
        BeginUpdate();
        // Line texts and object pointers are copied. The copy is re-sorted when this list is
        // sorted, since the source may not be.
        m_items = list->m_items;
        if (m_sorted) Sort();
        EndUpdate();
        return;
    }
    TStrings::Assign(source);
}

// --- TCollection ------------------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) : m_collection(collection) {}

TCollectionItem::~TCollectionItem() {
    // An item that belongs to no collection has nothing to unlink. Otherwise it leaves the list,
    // and the collection reports a whole-list change.
    if (!m_collection) return;
    auto& items = m_collection->m_items;
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
    m_collection->Changed(nullptr);
}

int TCollectionItem::Index() const {
    if (!m_collection) return -1;
    auto& items = m_collection->m_items;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    int current = Index();
    if (current < 0 || index == current) return;
    auto& items = m_collection->m_items;
    // The index is checked against the size before the erase. For example, with [A,B,C],
    // B->SetIndex(0) erases it to get [A,C] and inserts it to get [B,A,C].
    if (index < 0 || index >= static_cast<int>(items.size()))
        throw EListError(Format("List index out of bounds (%d)", index));
    items.erase(items.begin() + current);
    items.insert(items.begin() + index, this);
    m_collection->Changed(nullptr);
}

void TCollectionItem::Changed() {
    if (m_collection) m_collection->Changed(this);
}

TCollection::TCollection(TItemFactory factory, TPersistent* owner)
    : m_factory(std::move(factory)), m_owner(owner) {}

TCollection::~TCollection() {
    // This update is never ended. Clear's EndUpdate brings the count back to 1, not 0, so neither
    // Clear nor the item destructors reach OnUpdate.
    ++m_updateCount;  // no notices to an owner that is going away
    Clear();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return m_items[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
    TCollectionItem* item = m_factory(this);
    // Set here as well, so the item is linked to this collection whatever the factory passed to
    // its constructor.
    item->m_collection = this;
    m_items.push_back(item);
    Changed(nullptr);
    return item;
}

void TCollection::Delete(int index) {
    // The item's destructor removes it from m_items and reports the change.
    delete Items(index);
}

void TCollection::Clear() {
    if (m_items.empty()) return;
    BeginUpdate();
    while (!m_items.empty()) delete m_items.back();
    EndUpdate();
}

void TCollection::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0) Changed(nullptr);
}

void TCollection::Changed(TCollectionItem* item) {
    if (m_updateCount == 0) Update(item);
}

void TCollection::Update(TCollectionItem* item) {
    if (OnUpdate) OnUpdate(item);
}

void TCollection::Assign(const TPersistent* source) {
    if (auto* other = dynamic_cast<const TCollection*>(source)) {
        if (other == this) return;
        BeginUpdate();
        Clear();
        // Each new item comes from this collection's factory and then copies the matching source
        // item through its own Assign.
        for (TCollectionItem* item : other->m_items) Add()->Assign(item);
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}
