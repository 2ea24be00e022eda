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

    // Called by the stored-form writer just before it writes this component's
    // properties: a component brings what it stores up to date here.
    virtual void WriteState() {}

protected:
    virtual void Notification(TComponent* component, TOperation operation);
    // Called once the component's stored properties have all been read.
    virtual void Loaded();
    void SetComponentState(TComponentState state) { m_state = state; }
    // Marks this component and everything it owns as being destroyed.
    void Destroying();

private:
    friend class TReader;  // stored forms set the loading state and call Loaded
    TComponent* m_owner = nullptr;
    std::string m_name;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
    TComponentState m_state = 0;
};

// The abstract list of strings with an object per line, as controls publish their
// lines and items: a memo's lines live in its editor, a string list's in memory.
// Derived lists supply the six primitives; everything else is built on them.
class TStrings : public TPersistent {
public:
    virtual int Count() const = 0;
    // The line by value; lists that keep their lines may also offer a reference.
    std::string Strings(int index) const { return Get(index); }
    void SetStrings(int index, const std::string& value) { Put(index, value); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    int Add(const std::string& value) { return AddObject(value, nullptr); }
    int AddObject(const std::string& value, TObject* object);
    void Append(const std::string& value) { Add(value); }
    void AddStrings(const TStrings& strings);
    virtual void Insert(int index, const std::string& value) = 0;
    void InsertObject(int index, const std::string& value, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    // Case-insensitive, as the class library compares lines.
    virtual int IndexOf(const std::string& value) const;
    int IndexOfObject(const TObject* object) const;
    // name=value lines.
    std::string Values(const std::string& name) const;
    int IndexOfName(const std::string& name) const;

    // The lines joined by CRLF, each ended by one; SetText splits at CR, LF or CRLF.
    virtual std::string Text() const;
    virtual void SetText(const std::string& text);
    std::string CommaText() const;

    // Updates are counted; the list is told once when the outermost one ends.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }

    void Assign(const TPersistent* source) override;

protected:
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& value);
    virtual TObject* GetObject(int index) const;
    virtual void PutObject(int index, TObject* object);
    virtual void SetUpdateState(bool updating);
    void CheckIndex(int index, int limit) const;

private:
    int m_updateCount = 0;
};

// An ordered list of strings kept in memory, with an object per line and change events.
class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(m_items.size()); }
    const std::string& Strings(int index) const;
    void SetStrings(int index, const std::string& value) { Put(index, value); }
    using TStrings::Add;
    void Insert(int index, const std::string& value) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const std::string& value) const override;
    void Sort();
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    std::string Text() const override { return TStrings::Text(); }
    void SetText(const std::string& text) override { TStrings::SetText(text); }

    void Assign(const TPersistent* source) override;

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    std::string Get(int index) const override { return Strings(index); }
    void Put(int index, const std::string& value) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        std::string text;
        TObject* object = nullptr;
    };
    std::vector<Item> m_items;
    bool m_sorted = false;
};

class TCollection;

// One item of a collection; the collection owns it.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;
    TCollection* Collection() const { return m_collection; }
    int Index() const;
    void SetIndex(int index);

protected:
    // Tells the collection that this item changed (the owner repaints).
    void Changed();

private:
    friend class TCollection;
    TCollection* m_collection = nullptr;
};

// An owned, ordered list of items of one class, created through a factory so that
// stored forms and form storage can add items by the collection alone.
class TCollection : public TPersistent {
public:
    using TItemFactory = std::function<TCollectionItem*(TCollection*)>;
    explicit TCollection(TItemFactory factory, TPersistent* owner = nullptr);
    ~TCollection() override;

    int Count() const { return static_cast<int>(m_items.size()); }
    TCollectionItem* Items(int index) const;
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    TPersistent* Owner() const { return m_owner; }

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();

    void Assign(const TPersistent* source) override;

    // Called after every change (item added, removed, moved or changed) unless an update
    // is in progress; item is the changed one, or nullptr when the whole list changed.
    std::function<void(TCollectionItem* item)> OnUpdate;

protected:
    virtual void Update(TCollectionItem* item);

private:
    friend class TCollectionItem;
    void Changed(TCollectionItem* item);
    TItemFactory m_factory;
    TPersistent* m_owner;
    std::vector<TCollectionItem*> m_items;
    int m_updateCount = 0;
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
