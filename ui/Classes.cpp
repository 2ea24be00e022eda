#include "ui/Classes.h"

#include <algorithm>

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
    Destroying();
    // Tell whoever asked that this component goes; each may drop its reference.
    while (!m_freeNotifies.empty()) {
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        auto& theirs = other->m_freeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, TOperation::opRemove);
    }
    // Owned components go last-created first, each leaving the list as it is freed.
    while (!m_components.empty()) {
        TComponent* child = m_components.back();
        RemoveComponent(child);
        delete child;
    }
    if (m_owner) m_owner->RemoveComponent(this);
}

void TComponent::Destroying() {
    if (m_state & csDestroying) return;
    m_state |= csDestroying;
    for (TComponent* child : m_components) child->Destroying();
}

void TComponent::SetName(const std::string& name) {
    m_name = name;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    std::string wanted = UpperCase(name);
    for (TComponent* child : m_components)
        if (UpperCase(child->m_name) == wanted) return child;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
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
    if (component->m_owner) component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end()) return;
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
    m_state &= ~csLoading;
}

const std::string& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return m_strings[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, const std::string& value) {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    m_strings[static_cast<std::size_t>(index)] = value;
}

int TStringList::Add(const std::string& value) {
    m_strings.push_back(value);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string& value) {
    if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
    m_strings.insert(m_strings.begin() + index, value);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    m_strings.erase(m_strings.begin() + index);
}

int TStringList::IndexOf(const std::string& value) const {
    std::string wanted = UpperCase(value);
    for (int i = 0; i < Count(); ++i)
        if (UpperCase(m_strings[static_cast<std::size_t>(i)]) == wanted) return i;
    return -1;
}

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& line : m_strings) text += line + "\r\n";
    return text;
}

void TStringList::SetText(const std::string& text) {
    m_strings.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            m_strings.push_back(text.substr(start));
            break;
        }
        m_strings.push_back(text.substr(start, end - start));
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

void TStringList::Assign(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TStringList*>(source)) {
        m_strings = list->m_strings;
        return;
    }
    TPersistent::Assign(source);
}
