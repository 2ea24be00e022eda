// The class library's persistent objects and components: ownership by an owner
// component, names, free notification and the component state; and the string list.
// A component owned by another is freed by it; one freed earlier leaves its owner's list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/SysUtils.h"

// The root of the class library's objects: what an event's Sender points at.
class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject {
public:
    // Copies source into this object; raises EConvertError when neither side knows how.
    virtual void Assign(const TPersistent* source);

protected:
    virtual void AssignTo(TPersistent* destination) const;
};

enum class TOperation { opInsert, opRemove };

// Component state flags, combined in a TComponentState.
using TComponentState = unsigned;
constexpr TComponentState csLoading = 1u << 0;
constexpr TComponentState csReading = 1u << 1;
constexpr TComponentState csWriting = 1u << 2;
constexpr TComponentState csDestroying = 1u << 3;
constexpr TComponentState csDesigning = 1u << 4;

class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    const std::string& Name() const { return m_name; }
    virtual void SetName(const std::string& name);

    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(static_cast<std::size_t>(index)); }
    // Case-insensitive, among the owned components.
    TComponent* FindComponent(const std::string& name) const;

    TComponentState ComponentState() const { return m_state; }
    bool IsDesigning() const { return (m_state & csDesigning) != 0; }
    bool IsDestroying() const { return (m_state & csDestroying) != 0; }
    bool IsLoading() const { return (m_state & csLoading) != 0; }

    // Asks to be told (Notification with opRemove) when component is freed.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    // Called once the component's stored properties have all been read.
    virtual void Loaded();
    void SetComponentState(TComponentState state) { m_state = state; }
    // Marks this component and everything it owns as being destroyed.
    void Destroying();

private:
    TComponent* m_owner = nullptr;
    std::string m_name;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
    TComponentState m_state = 0;
};

// An ordered list of strings.
class TStringList : public TPersistent {
public:
    int Count() const { return static_cast<int>(m_strings.size()); }
    const std::string& Strings(int index) const;
    void SetStrings(int index, const std::string& value);
    int Add(const std::string& value);
    void Insert(int index, const std::string& value);
    void Delete(int index);
    void Clear() { m_strings.clear(); }
    int IndexOf(const std::string& value) const;
    // The lines joined by CRLF, each ended by one; SetText splits at CR, LF or CRLF.
    std::string Text() const;
    void SetText(const std::string& text);

    void Assign(const TPersistent* source) override;

private:
    std::vector<std::string> m_strings;
};

// Errors of streams and files.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
