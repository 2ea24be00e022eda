/*
 * Keeps one process-wide registry of class descriptors and integer identifier maps, keyed by
 * upper-cased names so every lookup ignores case. A parent must be registered before its children,
 * because RegisterClassInfo links each class to its parent and takes its Depth from it. An
 * object's class is found by asking every registered class's IsInstance and keeping the deepest
 * match. Property lists and lookups walk that class's Parent chain. The text functions turn each
 * property kind to and from the form that stored forms hold.
 */
#include "ui/TypInfo.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <map>

namespace {

// Both converters return false when they have no answer, which IntegerToIdent and IdentToInteger
// pass on to their callers.
struct IdentMap {
    std::function<bool(long long, std::string&)> toIdent;
    std::function<bool(const std::string&, long long&)> fromIdent;
};

struct Registry {
    // Deque-like stability: descriptors are handed out by pointer, so each class lives
    // in its own allocation.
    std::vector<std::unique_ptr<TClassInfo>> classes;
    // Values point into classes, which owns the descriptors; both maps are filled only through the
    // registration functions below.
    std::map<std::string, TClassInfo*> byName;  // upper-case names
    std::map<std::string, IdentMap> idents;

    static Registry& Instance() {
        // A function-local static is built on first use, so registration code that runs during
        // other files' static initialisation still finds it ready.
        static Registry registry;
        return registry;
    }
};

bool SameText(const std::string& a, const std::string& b) {
    return UpperCase(a) == UpperCase(b);
}

// A class's entries of one list (published or defined properties) with its ancestors',
// parent-first; an entry redeclared by a descendant replaces the parent's in place.
// Entries that listed() refuses are left out.
template <class Info, class Listed>
std::vector<const Info*> ParentFirst(const TClassInfo* classInfo, std::vector<Info> TClassInfo::*own, Listed listed) {
    // The chain runs from the class up to the root and is then walked in reverse, so the root's
    // entries come first.
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = classInfo; c; c = c->Parent) chain.push_back(c);
    std::vector<const Info*> entries;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const Info& p : (*it)->*own) {
            if (!listed(p)) continue;
            // A match keeps the parent's position but points at the descendant's entry: if
            // TControl lists Left, Caption and TButton redeclares Caption, the result is Left,
            // then TButton's Caption.
            auto same = std::find_if(entries.begin(), entries.end(),
                                     [&](const Info* q) { return SameText(q->Name, p.Name); });
            if (same != entries.end()) *same = &p;
            else entries.push_back(&p);
        }
    }
    return entries;
}

// The most derived declaration of name in one list, or nullptr.
template <class Info>
const Info* MostDerived(const TObject* object, std::vector<Info> TClassInfo::*own, const std::string& name) {
    // The first match walking upwards wins, so a descendant's declaration hides its parent's; a
    // null object has no class and gives nullptr.
    for (const TClassInfo* c = ClassInfoOf(object); c; c = c->Parent)
        for (const Info& p : c->*own)
            if (SameText(p.Name, name)) return &p;
    return nullptr;
}

}  // namespace

TClassInfo& RegisterClassInfo(const std::string& name, const std::string& parentName,
                              std::function<TComponent*(TComponent*)> create,
                              std::function<bool(const TObject*)> isInstance) {
    Registry& registry = Registry::Instance();
    // On a repeat registration the create and isInstance arguments are not used; only the two
    // lists are emptied, so the registrar can fill them again.
    auto existing = registry.byName.find(UpperCase(name));
    if (existing != registry.byName.end()) {
        // Registering twice (two callers of a registration function) starts afresh.
        existing->second->Props.clear();
        existing->second->Defined.clear();
        return *existing->second;
    }
    auto info = std::make_unique<TClassInfo>();
    info->Name = name;
    info->Create = std::move(create);
    info->IsInstance = std::move(isInstance);
    // An empty parent name makes a root class of Depth 0; an unknown parent throws before anything
    // is added.
    if (!parentName.empty()) {
        info->Parent = FindClassInfo(parentName);
        if (!info->Parent) throw EClassNotFound("Class " + parentName + " not registered before " + name);
        info->Depth = info->Parent->Depth + 1;
    }
    // The reference is taken before the unique_ptr moves into the vector; the descriptor itself
    // stays where it is, so the reference remains valid.
    TClassInfo& result = *info;
    registry.byName[UpperCase(name)] = info.get();
    registry.classes.push_back(std::move(info));
    return result;
}

const TClassInfo* FindClassInfo(const std::string& className) {
    auto& byName = Registry::Instance().byName;
    auto it = byName.find(UpperCase(className));
    return it == byName.end() ? nullptr : it->second;
}

const TClassInfo* ClassInfoOf(const TObject* object) {
    if (!object) return nullptr;
    // The most derived registered class the object belongs to: O(classes), and the
    // registry holds a few hundred at most.
    const TClassInfo* best = nullptr;
    // A TButton also passes the IsInstance tests of its ancestors; the greater Depth picks
    // TButton. With equal depths, the strict comparison keeps the first one registered.
    for (const auto& info : Registry::Instance().classes)
        if (info->IsInstance(object) && (!best || info->Depth > best->Depth)) best = info.get();
    return best;
}

std::string ClassNameOf(const TObject* object) {
    const TClassInfo* info = ClassInfoOf(object);
    // An object of no registered class is named "TObject".
    return info ? info->Name : std::string("TObject");
}

bool InheritsFrom(const TClassInfo* classInfo, const std::string& ancestorName) {
    for (const TClassInfo* c = classInfo; c; c = c->Parent)
        if (SameText(c->Name, ancestorName)) return true;
    return false;
}

std::vector<const TPropInfo*> GetPropList(const TClassInfo* classInfo) {
    // ReadOnlyStored entries are left out here, but GetPropInfo still finds them by name.
    return ParentFirst(classInfo, &TClassInfo::Props, [](const TPropInfo& p) { return !p.ReadOnlyStored; });
}

std::vector<const TPropInfo*> GetPropList(const TObject* object) {
    return GetPropList(ClassInfoOf(object));
}

const TPropInfo* GetPropInfo(const TObject* object, const std::string& name) {
    return MostDerived(object, &TClassInfo::Props, name);
}

std::vector<const TDefinedPropInfo*> GetDefinedProps(const TObject* object) {
    return ParentFirst(ClassInfoOf(object), &TClassInfo::Defined, [](const TDefinedPropInfo&) { return true; });
}

const TDefinedPropInfo* GetDefinedPropInfo(const TObject* object, const std::string& name) {
    return MostDerived(object, &TClassInfo::Defined, name);
}

namespace {

bool IsDefaultPropValue(TObject* object, const TPropInfo& prop) {
    switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkSet:
        // An ordinal without a registered default never counts as default, so it is always stored.
        return prop.HasDefault && prop.GetOrd(object) == prop.Default;
    case TTypeKind::tkFloat:
        // A float without a default counts as default only when it is 0.
        return prop.GetFloat(object) == static_cast<double>(prop.HasDefault ? prop.Default : 0);
    case TTypeKind::tkString:
        // Strings, objects, events and binary data count as default when empty, null or
        // unassigned.
        return prop.GetStr(object).empty();
    case TTypeKind::tkClass:
        return prop.GetObject(object) == nullptr;
    case TTypeKind::tkMethod:
        return !prop.IsAssigned(object);
    case TTypeKind::tkBinary:
        return prop.GetBytes(object).empty();
    }
    return false;
}

}  // namespace

bool IsStoredProp(TObject* object, const TPropInfo& prop) {
    // WriteOnly properties are never written; an empty IsStored skips the state check altogether.
    if (prop.WriteOnly || (prop.IsStored && !prop.IsStored(object))) return false;
    return !IsDefaultPropValue(object, prop);
}

void RegisterIntegerIdents(const std::string& typeName,
                           std::function<bool(long long, std::string&)> toIdent,
                           std::function<bool(const std::string&, long long&)> fromIdent) {
    // A second registration for the same type name replaces the first.
    Registry::Instance().idents[UpperCase(typeName)] = IdentMap{std::move(toIdent), std::move(fromIdent)};
}

bool IntegerToIdent(const std::string& typeName, long long value, std::string& ident) {
    auto& idents = Registry::Instance().idents;
    auto it = idents.find(UpperCase(typeName));
    // An unregistered type name gives false and leaves ident untouched.
    return it != idents.end() && it->second.toIdent(value, ident);
}

bool IdentToInteger(const std::string& typeName, const std::string& ident, long long& value) {
    auto& idents = Registry::Instance().idents;
    auto it = idents.find(UpperCase(typeName));
    return it != idents.end() && it->second.fromIdent(ident, value);
}

// The position in Names is the ordinal value, so the first name is 0.
int GetEnumValue(const TPropInfo& prop, const std::string& name) {
    for (std::size_t i = 0; i < prop.Names.size(); ++i)
        if (SameText(prop.Names[i], name)) return static_cast<int>(i);
    return -1;
}

std::string SetToString(const TPropInfo& prop, unsigned long long value) {
    std::string text = "[";
    bool first = true;
    // Bit i stands for Names[i], and bits past the end of Names are ignored: with names {A, B, C}
    // the value 5 gives "[A,C]".
    for (std::size_t i = 0; i < prop.Names.size() && i < 64; ++i) {
        if (!(value & (1ull << i))) continue;
        if (!first) text += ',';
        text += prop.Names[i];
        first = false;
    }
    return text + "]";
}

namespace {

// Decimal text with the program's own "." separator whatever the locale says.
std::string FloatToText(double value, int precision) {
    std::string text = Format("%.*g", precision, value);
    const char* point = std::localeconv()->decimal_point;
    // The %g text is in the current C locale, whose decimal point may be a comma; only its first
    // occurrence is swapped for '.'.
    if (point && *point && *point != '.') {
        std::size_t at = text.find(*point);
        if (at != std::string::npos) text[at] = '.';
    }
    return text;
}

double TextToFloat(const std::string& text) {
    std::string local = Trim(text);
    const char* point = std::localeconv()->decimal_point;
    if (point && *point && *point != '.') {
        std::size_t at = local.find('.');
        // The reverse swap: "1.5" becomes "1,5" under a comma locale, so that the locale-bound
        // strtod reads the fraction.
        if (at != std::string::npos) local[at] = *point;
    }
    char* end = nullptr;
    double value = std::strtod(local.c_str(), &end);
    // strtod must consume the whole trimmed text. Empty text is refused separately, because strtod
    // would then stop at the terminator and give 0.
    if (local.empty() || *end) throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

}  // namespace

std::string GetPropText(TObject* object, const TPropInfo& prop) {
    switch (prop.Kind) {
    case TTypeKind::tkInteger: {
        long long value = prop.GetOrd(object);
        std::string ident;
        // A registered identifier comes first (a colour name, for instance); any other value is
        // written in decimal.
        if (IntegerToIdent(prop.TypeName, value, ident)) return ident;
        return std::to_string(value);
    }
    case TTypeKind::tkChar:
        return std::string(1, static_cast<char>(prop.GetOrd(object)));
    case TTypeKind::tkEnumeration: {
        long long value = prop.GetOrd(object);
        // A value outside Names is written as its number.
        if (value >= 0 && value < static_cast<long long>(prop.Names.size()))
            return prop.Names[static_cast<std::size_t>(value)];
        return std::to_string(value);
    }
    case TTypeKind::tkSet:
        return SetToString(prop, static_cast<unsigned long long>(prop.GetOrd(object)));
    case TTypeKind::tkFloat:
        return FloatToText(prop.GetFloat(object), prop.Precision);
    case TTypeKind::tkString:
        return prop.GetStr(object);
    case TTypeKind::tkClass: {
        TObject* value = prop.GetObject(object);
        // Only component references have text: the referenced component's name, or "(null)" when
        // it holds nothing or something that is not a component. Owned sub-objects give empty
        // text.
        if (!prop.IsComponentReference()) return std::string();
        auto* component = dynamic_cast<TComponent*>(value);
        return component ? component->Name() : std::string("(null)");
    }
    case TTypeKind::tkMethod:
    case TTypeKind::tkBinary:
        return std::string();
    }
    return std::string();
}

void SetPropText(TObject* object, const TPropInfo& prop, const std::string& text) {
    switch (prop.Kind) {
    case TTypeKind::tkInteger: {
        long long value;
        // The trimmed text is first tried as a registered identifier, then read as a whole number.
        if (!IdentToInteger(prop.TypeName, Trim(text), value)) value = StrToInt64(Trim(text));
        prop.SetOrd(object, value);
        return;
    }
    case TTypeKind::tkChar:
        if (text.empty()) throw EConvertError("Empty character value for " + prop.Name);
        // Only the first character is used; going through unsigned char keeps bytes above 127
        // positive.
        prop.SetOrd(object, static_cast<unsigned char>(text[0]));
        return;
    case TTypeKind::tkEnumeration: {
        int value = GetEnumValue(prop, Trim(text));
        if (value < 0) throw EConvertError("Invalid property value " + text + " for " + prop.Name);
        prop.SetOrd(object, value);
        return;
    }
    case TTypeKind::tkSet: {
        unsigned long long bits = 0;
        std::string word;
        // Adjacent separators leave empty words, which are skipped: "[A, C]" yields A and C and
        // sets bits 0 and 2, giving 5.
        auto flush = [&] {
            if (word.empty()) return;
            int member = GetEnumValue(prop, word);
            if (member < 0) throw EConvertError("Invalid set member " + word + " for " + prop.Name);
            bits |= 1ull << member;
            word.clear();
        };
        for (char c : text) {
            if (c == '[' || c == ']' || c == ',' || c == ' ') flush();
            else word += c;
        }
        flush();
        // The parsed bits replace the whole set, so "[]" clears it.
        prop.SetOrd(object, static_cast<long long>(bits));
        return;
    }
    case TTypeKind::tkFloat:
        prop.SetFloat(object, TextToFloat(text));
        return;
    case TTypeKind::tkString:
        prop.SetStr(object, text);
        return;
    case TTypeKind::tkClass:
    case TTypeKind::tkMethod:
    case TTypeKind::tkBinary:
        // These kinds are set through SetObject, SetMethod or SetBytes instead.
        throw EConvertError("Property " + prop.Name + " cannot be set from text");
    }
}
