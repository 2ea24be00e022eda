/*
 * Turns the chosen properties of a form's components into text for a store, and turns that text
 * back into property values. EachProp resolves each stored line to a component and its property
 * descriptor, sets AObject and Prefix, and passes the property to StoreOneProperty or
 * LoadOneProperty. Those two go through PropertyText and SetPropertyText, which have one case per
 * property kind. Object-valued properties recurse: string lists and collections get a section of
 * their own, and a sub-object's properties go through a SubStorage that shares the callbacks and
 * m_owner. m_owner is set only while EachProp runs, and bare component names in references resolve
 * against it.
 */
#include "controls/PropsStorage.h"

#include <map>

#include "controls/ExLimits.h"
#include "controls/StrUtils.h"
#include "ui/Forms.h"

namespace {

// Written for an empty object or component reference; read back in any case, it clears a component
// reference.
const char* const kNull = "(null)";
// Set members are split at spaces, commas and brackets, so "[fsLeft, fsTop]" counts as two words.
const char* const kSetDelimiters = " ,[]";

// A string property is written even when empty and is always read, so an empty string survives a
// round trip.
bool IsStringKind(const TPropInfo& Prop) {
    return Prop.Kind == TTypeKind::tkString;
}

}  // namespace

// --- TPropInfoList ----------------------------------------------------------------

TPropInfoList::TPropInfoList(const TObject* Object) {
    // Events and binary data have no text form, so they are left out; the order GetPropList gives
    // is kept.
    for (const TPropInfo* prop : GetPropList(Object))
        if (prop->Kind != TTypeKind::tkMethod && prop->Kind != TTypeKind::tkBinary) m_props.push_back(prop);
}

const TPropInfo* TPropInfoList::Find(const std::string& Name) const {
    // Both sides are upper-cased, so "caption" finds "Caption"; the first match in declaration
    // order wins.
    const std::string wanted = UpperCase(Name);
    for (const TPropInfo* prop : m_props)
        if (UpperCase(prop->Name) == wanted) return prop;
    return nullptr;
}

// --- Stored lists -----------------------------------------------------------------

bool ParseStoredItem(const std::string& Item, std::string& ComponentName, std::string& PropertyName) {
    // Splits at the first dot: "Panel1.Font.Size" gives "Panel1" and "Font.Size".
    const std::size_t dot = Item.find('.');
    if (dot == std::string::npos) return false;
    ComponentName = Trim(Item.substr(0, dot));
    PropertyName = Trim(Item.substr(dot + 1));
    // " .Width" has an empty component name after trimming, so it fails.
    return !ComponentName.empty() && !PropertyName.empty();
}

std::string CreateStoredItem(const std::string& ComponentName, const std::string& PropertyName) {
    // Nothing is trimmed or checked here; an empty name gives a line that ParseStoredItem rejects.
    return ComponentName + "." + PropertyName;
}

std::string ReplaceComponentName(const std::string& Item, const std::string& ComponentName) {
    std::string component, property;
    // A line that does not parse comes back unchanged.
    if (!ParseStoredItem(Item, component, property)) return Item;
    return CreateStoredItem(ComponentName, property);
}

TComponent* FindGlobalComponent(const std::string& Name) {
    // Without a screen there are no forms to search; only the forms themselves are compared, not
    // their components.
    if (!Screen) return nullptr;
    const std::string wanted = UpperCase(Name);
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (UpperCase(Screen->Forms(i)->Name()) == wanted) return Screen->Forms(i);
    return nullptr;
}

void SyncStoredList(TComponent* Form, TStrings* List, bool FromForm) {
    if (!Form || !List) return;
    // Walking backwards lets Delete remove line i without shifting the lines still to visit.
    for (int i = List->Count() - 1; i >= 0; --i) {
        std::string component, property;
        if (!ParseStoredItem(List->Strings(i), component, property)) {
            List->Delete(i);
            continue;
        }
        if (FromForm) {
            TComponent* found = Form->FindComponent(component);
            // The line's text stays as it is; only its object is attached.
            if (found) List->SetObjects(i, found);
            else List->Delete(i);
        } else if (auto* attached = dynamic_cast<TComponent*>(List->Objects(i))) {
            // Rewriting the text from the attached component keeps a line valid after a rename:
            // "Edit1.Text" whose component is now named "NameEdit" becomes "NameEdit.Text".
            List->SetStrings(i, CreateStoredItem(attached->Name(), property));
            List->SetObjects(i, attached);
        } else {
            List->Delete(i);
        }
    }
}

// --- TPropsStorage: the store ------------------------------------------------------

std::string TPropsStorage::ReadValue(const std::string& SectionName, const std::string& Key,
                                     const std::string& Default) {
    // Without a read callback the result is empty, whatever Default is.
    return OnReadString ? OnReadString(SectionName, Key, Default) : std::string();
}

void TPropsStorage::WriteValue(const std::string& SectionName, const std::string& Key, const std::string& Value) {
    // Writing and erasing do nothing when their callbacks are not set.
    if (OnWriteString) OnWriteString(SectionName, Key, Value);
}

void TPropsStorage::ClearSection(const std::string& SectionName) {
    if (OnEraseSection) OnEraseSection(SectionName);
}

std::string TPropsStorage::KeyName(const std::string& PropName) const {
    // With Prefix "Edit1_", the property "Text" gets the key "Edit1_Text".
    return Prefix + PropName;
}

std::unique_ptr<TPropsStorage> TPropsStorage::NewStorage() const {
    // Virtual, so that a derived storage makes sub-storages of its own kind.
    return std::make_unique<TPropsStorage>();
}

std::unique_ptr<TPropsStorage> TPropsStorage::SubStorage(TObject* Object, const std::string& SubPrefix,
                                                         const std::string& SubSection) const {
    // The new storage is a separate object, so setting its AObject and Prefix leaves this one's
    // untouched; m_owner is copied so that references inside sub-objects resolve against the same
    // form.
    std::unique_ptr<TPropsStorage> storage = NewStorage();
    storage->AObject = Object;
    storage->Prefix = SubPrefix;
    storage->Section = SubSection;
    storage->OnReadString = OnReadString;
    storage->OnWriteString = OnWriteString;
    storage->OnEraseSection = OnEraseSection;
    storage->m_owner = m_owner;
    return storage;
}

std::string TPropsStorage::ListSection(const TPropInfo& Prop) const {
    // Section "Main", Prefix "Grid1_" and property "Cols" give the section "Main.Grid1_Cols".
    return Section + "." + KeyName(Prop.Name);
}

// --- TPropsStorage: lists of lines -------------------------------------------------

void TPropsStorage::WriteProps(TComponent* Owner, TStrings* List) {
    EachProp(Owner, List, true);
}

void TPropsStorage::ReadProps(TComponent* Owner, TStrings* List) {
    EachProp(Owner, List, false);
}

void TPropsStorage::EachProp(TComponent* Owner, TStrings* List, bool Store) {
    // Drops lines with no attached component and refreshes each line's component name before those
    // names are used as keys below.
    SyncStoredList(Owner, List, false);
    // The property descriptors of each component named, looked up once.
    std::map<std::string, std::unique_ptr<TPropInfoList>> props;
    // Keyed by the upper-cased name, so several lines for one component share one TPropInfoList.
    for (int i = 0; i < List->Count(); ++i) {
        auto* component = dynamic_cast<TComponent*>(List->Objects(i));
        if (component && !props.count(UpperCase(component->Name())))
            props[UpperCase(component->Name())] = std::make_unique<TPropInfoList>(component);
    }
    // Reset on both the normal path and the exception path, so m_owner is set only while the lines
    // are processed.
    m_owner = Owner;
    try {
        for (int i = 0; i < List->Count(); ++i) {
            std::string componentName, propertyName;
            auto* component = dynamic_cast<TComponent*>(List->Objects(i));
            if (!component || !ParseStoredItem(List->Strings(i), componentName, propertyName)) continue;
            AObject = component;
            // "Edit1" gives the prefix "Edit1_", so its keys read "Edit1_Text" and so on.
            Prefix = component->Name() + "_";
            // Every component met here got its entry in the first loop.
            const TPropInfo* prop = props[UpperCase(component->Name())]->Find(propertyName);
            if (!prop) continue;
            if (Store) StoreOneProperty(*prop);
            else LoadOneProperty(*prop);
        }
    } catch (...) {
        m_owner = nullptr;
        throw;
    }
    m_owner = nullptr;
}

void TPropsStorage::StoreObjectProperties() {
    // Used for sub-objects and collection items, whose keys come from the Prefix the sub-storage
    // was given.
    TPropInfoList props(AObject);
    for (int i = 0; i < props.Count(); ++i) StoreOneProperty(*props.Items(i));
}

void TPropsStorage::LoadObjectProperties() {
    TPropInfoList props(AObject);
    for (int i = 0; i < props.Count(); ++i) LoadOneProperty(*props.Items(i));
}

// --- TPropsStorage: one property ---------------------------------------------------

void TPropsStorage::StoreOneProperty(const TPropInfo& Prop) {
    // Trimmed text is written when it is not empty or the property is a string. An object property
    // returns empty text after writing its parts, so it gets no key of its own.
    const std::string text = Trim(PropertyText(Prop));
    if (!text.empty() || IsStringKind(Prop)) WriteValue(Section, KeyName(Prop.Name), text);
}

std::string TPropsStorage::PropertyText(const TPropInfo& Prop) {
    switch (Prop.Kind) {
    case TTypeKind::tkInteger: return std::to_string(Prop.GetOrd(AObject));
    case TTypeKind::tkChar: return std::string(1, static_cast<char>(Prop.GetOrd(AObject)));
    case TTypeKind::tkEnumeration: {
        const long long value = Prop.GetOrd(AObject);
        // An ordinal outside the name list gives empty text, so StoreOneProperty writes nothing.
        if (value < 0 || value >= static_cast<long long>(Prop.Names.size())) return std::string();
        return Prop.Names[static_cast<std::size_t>(value)];
    }
    // General format with the type's precision and a "." whatever the machine's
    // separator, as stored forms write it, so that a value written on one machine reads
    // on any other.
    case TTypeKind::tkFloat: return GetPropText(AObject, Prop);
    case TTypeKind::tkString: return Prop.GetStr(AObject);
    case TTypeKind::tkSet:
        // Members 0-31: what a set value holds.
        return SetToString(Prop, static_cast<unsigned long long>(Prop.GetOrd(AObject)) & 0xFFFFFFFFull);
    case TTypeKind::tkClass: {
        TObject* object = Prop.GetObject(AObject);
        // With no object, "(null)" is written under the property's key.
        if (!object) return kNull;
        if (Prop.IsComponentReference()) return ComponentReferenceText(dynamic_cast<TComponent*>(object));
        if (auto* strings = dynamic_cast<TStrings*>(object)) StoreStrings(strings, ListSection(Prop));
        else if (auto* collection = dynamic_cast<TCollection*>(object)) StoreCollection(collection, ListSection(Prop));
        // Prefix "Edit1_" and property "Font" give sub-keys such as "Edit1_FontSize"; no separator
        // is added between the two names.
        SubStorage(object, Prefix + Prop.Name, Section)->StoreObjectProperties();
        // Empty text: the object's parts are already written, and the object itself takes no key.
        return std::string();
    }
    case TTypeKind::tkMethod:
    case TTypeKind::tkBinary: return std::string();
    }
    // Reached only for a kind the switch does not name.
    return std::string();
}

std::string TPropsStorage::ComponentReferenceText(TComponent* Component) const {
    if (!Component) return kNull;
    TComponent* owner = Component->Owner();
    // A component with no owner, or owned by the form being stored, is written by its bare name.
    if (!owner || owner == m_owner) return Component->Name();
    std::string ownerName = owner->Name();
    if (ownerName.empty()) {
        // An unnamed owner is named by its class name without a leading "T": owner class
        // "TMainData" and component Table1 give "MainData.Table1".
        ownerName = ClassNameOf(owner);
        if (!ownerName.empty() && ownerName[0] == 'T') ownerName.erase(0, 1);
    }
    return ownerName + "." + Component->Name();
}

void TPropsStorage::LoadOneProperty(const TPropInfo& Prop) {
    try {
        // Strings and objects always look for their key; the others only while they hold
        // a value to fall back on.
        const std::string current = Prop.Kind == TTypeKind::tkClass ? std::string() : PropertyText(Prop);
        std::string text;
        // A non-string kind whose current text is empty, such as an enumeration outside its names,
        // is not read and gets empty text.
        if (IsStringKind(Prop) || Prop.Kind == TTypeKind::tkChar || Prop.Kind == TTypeKind::tkClass || !current.empty())
            text = ReadValue(Section, KeyName(Prop.Name), current);
        // Stored values are trimmed, as they are on writing.
        SetPropertyText(Prop, Trim(text));
    } catch (...) {
        // One bad value leaves only its own property as it was.
    }
}

void TPropsStorage::SetPropertyText(const TPropInfo& Prop, const std::string& Text) {
    switch (Prop.Kind) {
    // Text that is not a number sets 0.
    case TTypeKind::tkInteger: Prop.SetOrd(AObject, StrToInt64Def(Text, 0)); return;
    case TTypeKind::tkChar:
        // Only the first character is used; empty text leaves the property as it was.
        if (!Text.empty()) Prop.SetOrd(AObject, static_cast<unsigned char>(Text[0]));
        return;
    case TTypeKind::tkEnumeration: {
        // A name for which GetEnumValue gives a negative value leaves the property as it was.
        const int value = GetEnumValue(Prop, Text);
        if (value >= 0) Prop.SetOrd(AObject, value);
        return;
    }
    case TTypeKind::tkFloat: SetPropText(AObject, Prop, Text); return;  // no number: EConvertError
    case TTypeKind::tkString: Prop.SetStr(AObject, Text); return;
    case TTypeKind::tkSet: {
        unsigned long long bits = 0;
        // The stored set replaces the current one. With fsLeft at 1 and fsTop at 3,
        // "[fsLeft,fsTop]" sets bits 1 and 3, the value 10. Unknown names and members from 32 up
        // are dropped.
        const size_t words = CountWords(Text, kSetDelimiters);
        for (size_t n = 1; n <= words; ++n) {
            const int member = GetEnumValue(Prop, NthWord(n, Text, kSetDelimiters));
            if (member >= 0 && member < 32) bits |= 1ull << member;
        }
        Prop.SetOrd(AObject, static_cast<long long>(bits));
        return;
    }
    case TTypeKind::tkClass: {
        // The stored text is used only by a property that holds an object now: a
        // reference the design left empty stays empty whatever was stored.
        TObject* object = Prop.GetObject(AObject);
        if (!object) return;
        if (Prop.IsComponentReference()) {
            SetComponentReference(Prop, Text);
            return;
        }
        // The list or collection is loaded first, then the object's other published properties
        // under the prefix Prefix plus the property name.
        if (auto* strings = dynamic_cast<TStrings*>(object)) LoadStrings(strings, ListSection(Prop));
        else if (auto* collection = dynamic_cast<TCollection*>(object)) LoadCollection(collection, ListSection(Prop));
        SubStorage(object, Prefix + Prop.Name, Section)->LoadObjectProperties();
        return;
    }
    case TTypeKind::tkMethod:
    case TTypeKind::tkBinary: return;
    }
}

void TPropsStorage::SetComponentReference(const TPropInfo& Prop, const std::string& Text) {
    // Empty text leaves the reference as it was.
    if (Text.empty()) return;
    if (UpperCase(Text) == UpperCase(kNull)) {
        Prop.SetObject(AObject, nullptr);
        return;
    }
    // "Owner.Name" names a component of another form; a bare name one of this form.
    TComponent* owner = m_owner;
    std::string name = Text;
    const std::size_t dot = Text.find('.');
    if (dot != std::string::npos) {
        // Only the screen's forms are searched for the owner: "Main.Button1" looks for a form
        // named "Main".
        owner = FindGlobalComponent(Text.substr(0, dot));
        name = Text.substr(dot + 1);
    }
    // With no owner, a form name that is not found, or a bare name outside EachProp, leaves the
    // reference as it was.
    if (!owner) return;
    // Whatever FindComponent returns for the name is set.
    Prop.SetObject(AObject, owner->FindComponent(name));
}

void TPropsStorage::StoreStrings(TStrings* Strings, const std::string& ListSectionName) {
    // Cleared first, so a list that has shrunk leaves no stale "Item" keys; an empty list leaves
    // the section empty, without even a "Count".
    ClearSection(ListSectionName);
    if (Strings->Count() == 0) return;
    WriteValue(ListSectionName, "Count", std::to_string(Strings->Count()));
    for (int i = 0; i < Strings->Count(); ++i) WriteValue(ListSectionName, Format("Item%d", i), Strings->Strings(i));
}

void TPropsStorage::LoadStrings(TStrings* Strings, const std::string& ListSectionName) {
    // A missing or non-numeric "Count" counts as 0.
    const long long count = StrToInt64Def(ReadValue(ListSectionName, "Count", "0"), 0);
    // A count of 0 or less, or above kExMaxStoredLines, leaves the list as it was.
    if (count <= 0 || count > kExMaxStoredLines) return;
    // Lines are gathered first and assigned at once, so a read that throws leaves the list as it
    // was.
    TStringList lines;
    // A missing item reads as an empty line.
    for (long long i = 0; i < count; ++i) lines.Add(ReadValue(ListSectionName, Format("Item%lld", i), ""));
    Strings->Assign(&lines);
}

void TPropsStorage::StoreCollection(TCollection* Collection, const std::string& ListSectionName) {
    // No count is written: each item's properties go under its index, such as item 3's under the
    // prefix "Item3_", in the list section.
    ClearSection(ListSectionName);
    for (int i = 0; i < Collection->Count(); ++i)
        SubStorage(Collection->Items(i), Format("Item%d_", i), ListSectionName)->StoreObjectProperties();
}

void TPropsStorage::LoadCollection(TCollection* Collection, const std::string& ListSectionName) {
    // Only the items there now are loaded, by index; none are added or removed. EndUpdate is
    // called on both paths, so the update count stays balanced.
    Collection->BeginUpdate();
    try {
        for (int i = 0; i < Collection->Count(); ++i)
            SubStorage(Collection->Items(i), Format("Item%d_", i), ListSectionName)->LoadObjectProperties();
    } catch (...) {
        Collection->EndUpdate();
        throw;
    }
    Collection->EndUpdate();
}
