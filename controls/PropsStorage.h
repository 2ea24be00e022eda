// Published properties turned into text and back, for keeping chosen properties of a
// form's components between runs. A line "Component.Property" names each property; its
// value is kept under the key "Component_Property" of a section, a string list or a
// collection in a section of its own ("<section>.<Component>_<Property>", with "Count"
// and "Item0"... or "Item0_Width"...). The storage reaches the store only through three
// callbacks (read a string, write a string, erase a section), so it knows no file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Classes.h"
#include "ui/TypInfo.h"

class TCustomForm;

// The published properties of one object's class, all kinds except events and binary
// data, in declaration order.
class TPropInfoList {
public:
    explicit TPropInfoList(const TObject* Object);
    int Count() const { return static_cast<int>(m_props.size()); }
    const TPropInfo* Items(int Index) const { return m_props.at(static_cast<std::size_t>(Index)); }
    // Case-insensitive; nullptr when the class has no such property.
    const TPropInfo* Find(const std::string& Name) const;

private:
    std::vector<const TPropInfo*> m_props;
};

class TPropsStorage : public TObject {
public:
    using TReadStringEvent =
        std::function<std::string(const std::string& Section, const std::string& Key, const std::string& Default)>;
    using TWriteStringEvent =
        std::function<void(const std::string& Section, const std::string& Key, const std::string& Value)>;
    using TEraseSectionEvent = std::function<void(const std::string& Section)>;

    TObject* AObject = nullptr;  // the object whose properties are stored now
    std::string Prefix;          // put in front of each property name to make the key
    std::string Section;
    TReadStringEvent OnReadString;
    TWriteStringEvent OnWriteString;
    TEraseSectionEvent OnEraseSection;

    // Every valid "Component.Property" line of List (with its component attached as the
    // line's object) of the form Owner, written or read. Lines whose component is gone
    // are dropped from List first; a property the component lacks is skipped. Reading
    // leaves a property whose value cannot be taken as it was.
    void WriteProps(TComponent* Owner, TStrings* List);
    void ReadProps(TComponent* Owner, TStrings* List);
    // One property of AObject.
    void StoreOneProperty(const TPropInfo& Prop);
    void LoadOneProperty(const TPropInfo& Prop);
    // Every property of AObject (TPropInfoList).
    void StoreObjectProperties();
    void LoadObjectProperties();

protected:
    virtual std::string ReadValue(const std::string& Section, const std::string& Key, const std::string& Default);
    virtual void WriteValue(const std::string& Section, const std::string& Key, const std::string& Value);
    virtual void ClearSection(const std::string& Section);
    virtual std::string KeyName(const std::string& PropName) const;
    // A storage of the same kind and callbacks, for the properties of a sub-object.
    virtual std::unique_ptr<TPropsStorage> NewStorage() const;

private:
    // The text of one property; class kinds store their own parts on the way.
    std::string PropertyText(const TPropInfo& Prop);
    void SetPropertyText(const TPropInfo& Prop, const std::string& Text);
    std::string ComponentReferenceText(TComponent* Component) const;
    void SetComponentReference(const TPropInfo& Prop, const std::string& Text);
    std::unique_ptr<TPropsStorage> SubStorage(TObject* Object, const std::string& SubPrefix,
                                              const std::string& SubSection) const;
    // The section of a string list or collection property.
    std::string ListSection(const TPropInfo& Prop) const;
    void StoreStrings(TStrings* Strings, const std::string& ListSectionName);
    void LoadStrings(TStrings* Strings, const std::string& ListSectionName);
    void StoreCollection(TCollection* Collection, const std::string& ListSectionName);
    void LoadCollection(TCollection* Collection, const std::string& ListSectionName);
    void EachProp(TComponent* Owner, TStrings* List, bool Store);

    TComponent* m_owner = nullptr;  // the form whose components the lines name
};

// "Component.Property": the two names, trimmed; false unless both are there.
bool ParseStoredItem(const std::string& Item, std::string& ComponentName, std::string& PropertyName);
std::string CreateStoredItem(const std::string& ComponentName, const std::string& PropertyName);
// The line with another component name.
std::string ReplaceComponentName(const std::string& Item, const std::string& ComponentName);
// A form of the screen by name, ignoring case.
TComponent* FindGlobalComponent(const std::string& Name);
// Walks List from the last line to the first. FromForm: each valid line gets Form's
// component of that name as its object, a line whose component is missing goes. Else
// each line takes its attached component's current name, a line without one goes.
// Invalid lines go either way.
void SyncStoredList(TComponent* Form, TStrings* List, bool FromForm);
