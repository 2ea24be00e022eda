// The registry of classes, published properties and events. Each class registers once,
// naming its parent, a factory (for components that stored forms create) and its
// published properties as getter/setter pairs by kind. Stored forms and form storage
// read and write properties through it by name; events are bound to handlers found by
// name in the form's handler table.
//
// The registry is process-wide and filled once by the layers' registration functions;
// it owns the descriptors. Needs no toolkit: components of any layer can register.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "ui/Classes.h"

enum class TTypeKind { tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkBinary };

// One published property (or event, or binary defined property) of a class.
struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    std::string TypeName;               // "Integer", "Boolean", "TColor", "TAlign", "TFont", ...
    std::vector<std::string> Names;     // enumeration values or set members, in order
    int Precision = 15;                 // digits of a float property
    // Ordinal kinds (integer, char, enumeration, set as a bit mask).
    std::function<long long(TObject*)> GetOrd;
    std::function<void(TObject*, long long)> SetOrd;
    std::function<double(TObject*)> GetFloat;
    std::function<void(TObject*, double)> SetFloat;
    std::function<std::string(TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    // Class kind: the object the property holds; SetObject only for component references
    // (owned sub-objects such as a font or a string list are changed in place).
    std::function<TObject*(TObject*)> GetObject;
    std::function<void(TObject*, TObject*)> SetObject;
    // Method kind: binds a handler (a std::function of the event's exact type in a
    // std::any); throws EInvalidCast when the handler has another type.
    std::function<void(TObject*, const std::any&)> SetMethod;
    std::function<bool(TObject*)> IsAssigned;
    // Binary kind: the bytes (stored forms only, not published).
    std::function<std::string(TObject*)> GetBytes;
    std::function<void(TObject*, const std::string&)> SetBytes;
    // A property that old stored forms may hold and that is read from them only: found
    // by name (GetPropInfo) but not published, so GetPropList leaves it out and nothing
    // writes it back.
    bool ReadOnlyStored = false;
    // A published property that can be set but not read back (a key, a password): read
    // from stored forms, never written into one; its getter gives an empty value.
    bool WriteOnly = false;
    // Ordinal kinds and floats: the value a stored form leaves out. Without one an
    // ordinal is always written, a float unless it is 0; strings are left out when empty.
    bool HasDefault = false;
    long long Default = 0;
    // False when the object's present state makes the value one that need not be
    // stored (a colour taken from the parent); empty: always stored.
    std::function<bool(TObject*)> IsStored;

    bool IsComponentReference() const { return Kind == TTypeKind::tkClass && bool(SetObject); }
};

class TValueReader;
class TValueWriter;

// A property that a class streams itself, beyond its published ones (a list of
// addresses, raw data): its own reader and writer, and whether there is anything to
// write. Stored forms hold it under its name like a published property.
struct TDefinedPropInfo {
    std::string Name;
    std::function<void(TObject*, TValueReader&)> Read;
    std::function<void(TObject*, TValueWriter&)> Write;
    std::function<bool(TObject*)> HasData;
};

// The values of a defined property as they are read: strings, integers and lists of
// them. A value of another kind than asked for raises EReadError.
class TValueReader {
public:
    virtual ~TValueReader() = default;
    virtual void ReadListBegin() = 0;
    // True at the end of the current list.
    virtual bool EndOfList() = 0;
    virtual void ReadListEnd() = 0;
    virtual std::string ReadString() = 0;
    virtual long long ReadInteger() = 0;
};

class TValueWriter {
public:
    virtual ~TValueWriter() = default;
    virtual void WriteListBegin() = 0;
    virtual void WriteListEnd() = 0;
    virtual void WriteString(const std::string& value) = 0;
    virtual void WriteInteger(long long value) = 0;
};

struct TClassInfo {
    std::string Name;
    const TClassInfo* Parent = nullptr;
    std::function<TComponent*(TComponent* owner)> Create;  // empty for abstract classes
    std::function<bool(const TObject*)> IsInstance;
    std::vector<TPropInfo> Props;                           // this class's own, in order
    std::vector<TDefinedPropInfo> Defined;                  // this class's own, in order
    int Depth = 0;
};

class EInvalidCast : public Exception {
public:
    using Exception::Exception;
};

class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

// Lookups. A class's published properties come parent-first; a property redeclared by
// a descendant replaces the parent's in place.
const TClassInfo* FindClassInfo(const std::string& className);
const TClassInfo* ClassInfoOf(const TObject* object);
std::string ClassNameOf(const TObject* object);
std::vector<const TPropInfo*> GetPropList(const TClassInfo* classInfo);
std::vector<const TPropInfo*> GetPropList(const TObject* object);
const TPropInfo* GetPropInfo(const TObject* object, const std::string& name);
// Defined properties, parent-first, and one by name (the most derived declaration).
std::vector<const TDefinedPropInfo*> GetDefinedProps(const TObject* object);
const TDefinedPropInfo* GetDefinedPropInfo(const TObject* object, const std::string& name);
// True when a stored form holds the property: it can be read, the object's state
// stores it, and its value is not its default.
bool IsStoredProp(TObject* object, const TPropInfo& prop);
bool InheritsFrom(const TClassInfo* classInfo, const std::string& ancestorName);

// Identifier maps for integer types with named values (TColor: clRed, clBtnFace, ...).
void RegisterIntegerIdents(const std::string& typeName,
                           std::function<bool(long long value, std::string& ident)> toIdent,
                           std::function<bool(const std::string& ident, long long& value)> fromIdent);
bool IntegerToIdent(const std::string& typeName, long long value, std::string& ident);
bool IdentToInteger(const std::string& typeName, const std::string& ident, long long& value);

// Enumeration and set names to values and back; names match ignoring case.
int GetEnumValue(const TPropInfo& prop, const std::string& name);  // -1 when unknown
std::string SetToString(const TPropInfo& prop, unsigned long long value);

TClassInfo& RegisterClassInfo(const std::string& name, const std::string& parentName,
                              std::function<TComponent*(TComponent*)> create,
                              std::function<bool(const TObject*)> isInstance);

// The fluent registration of one class's properties:
//   TClassRegistrar<TButton>("TButton", "TButtonControl").Creatable()
//       .String("Caption", &TButton::Caption, &TButton::SetCaption)
//       .Event("OnClick", &TButton::OnClick);
template <class T>
class TClassRegistrar {
public:
    TClassRegistrar(const std::string& name, const std::string& parentName)
        : m_info(RegisterClassInfo(name, parentName, nullptr,
                                   [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; })) {}

    TClassRegistrar& Creatable() {
        m_info.Create = [](TComponent* owner) -> TComponent* { return new T(owner); };
        return *this;
    }

    template <class G, class S>
    TClassRegistrar& Integer(const std::string& name, G get, S set, const std::string& typeName = "Integer") {
        return Ordinal(name, TTypeKind::tkInteger, typeName, {}, get, set);
    }
    template <class G, class S>
    TClassRegistrar& Color(const std::string& name, G get, S set) {
        return Ordinal(name, TTypeKind::tkInteger, "TColor", {}, get, set);
    }
    template <class G, class S>
    TClassRegistrar& Bool(const std::string& name, G get, S set) {
        return Ordinal(name, TTypeKind::tkEnumeration, "Boolean", {"False", "True"}, get, set);
    }
    template <class G, class S>
    TClassRegistrar& Char(const std::string& name, G get, S set) {
        return Ordinal(name, TTypeKind::tkChar, "Char", {}, get, set);
    }
    template <class G, class S>
    TClassRegistrar& Enum(const std::string& name, const std::string& typeName,
                          std::vector<std::string> names, G get, S set) {
        return Ordinal(name, TTypeKind::tkEnumeration, typeName, std::move(names), get, set);
    }
    template <class G, class S>
    TClassRegistrar& Set(const std::string& name, const std::string& typeName,
                         std::vector<std::string> names, G get, S set) {
        return Ordinal(name, TTypeKind::tkSet, typeName, std::move(names), get, set);
    }
    template <class G, class S>
    TClassRegistrar& Float(const std::string& name, G get, S set, int precision = 15) {
        TPropInfo& p = Add(name, TTypeKind::tkFloat, "Double");
        p.Precision = precision;
        p.GetFloat = [get](TObject* o) { return static_cast<double>((Cast(o)->*get)()); };
        p.SetFloat = [set](TObject* o, double v) { (Cast(o)->*set)(v); };
        return *this;
    }
    template <class G, class S>
    TClassRegistrar& String(const std::string& name, G get, S set) {
        TPropInfo& p = Add(name, TTypeKind::tkString, "String");
        p.GetStr = [get](TObject* o) { return std::string((Cast(o)->*get)()); };
        p.SetStr = [set](TObject* o, const std::string& v) { (Cast(o)->*set)(v); };
        return *this;
    }
    // An owned sub-object (font, pen, string list, collection, picture), changed in place.
    // get is a member function or any callable that takes a T* and returns the object.
    template <class G>
    TClassRegistrar& Object(const std::string& name, const std::string& typeName, G get) {
        TPropInfo& p = Add(name, TTypeKind::tkClass, typeName);
        p.GetObject = [get](TObject* o) -> TObject* { return std::invoke(get, Cast(o)); };
        return *this;
    }
    // A reference to another component (not owned).
    template <class C, class G, class S>
    TClassRegistrar& Component(const std::string& name, const std::string& typeName, G get, S set) {
        TPropInfo& p = Add(name, TTypeKind::tkClass, typeName);
        p.GetObject = [get](TObject* o) -> TObject* { return (Cast(o)->*get)(); };
        p.SetObject = [set, typeName](TObject* o, TObject* value) {
            C* typed = dynamic_cast<C*>(value);
            if (value && !typed) throw EInvalidCast("Invalid class typecast: " + typeName + " expected");
            (Cast(o)->*set)(typed);
        };
        return *this;
    }
    // An event: a public std::function member of the class.
    template <class F>
    TClassRegistrar& Event(const std::string& name, F T::*member) {
        TPropInfo& p = Add(name, TTypeKind::tkMethod, "Event");
        p.SetMethod = [member, name](TObject* o, const std::any& handler) {
            const F* fn = std::any_cast<F>(&handler);
            if (!fn) throw EInvalidCast("Handler of the wrong type for event " + name);
            Cast(o)->*member = *fn;
        };
        p.IsAssigned = [member](TObject* o) { return bool(Cast(o)->*member); };
        return *this;
    }
    // A stored property of old forms, read only: its text (an identifier, a number or a
    // string) goes to read, which moves the value into the published properties.
    template <class R>
    TClassRegistrar& ReadOnlyStored(const std::string& name, R read) {
        SetterOnly(name, read).ReadOnlyStored = true;
        return *this;
    }
    // A property that can only be set (see TPropInfo::WriteOnly).
    template <class S>
    TClassRegistrar& WriteOnlyString(const std::string& name, S set) {
        SetterOnly(name, set).WriteOnly = true;
        return *this;
    }
    // The default of the ordinal or float property registered last (a whole number).
    TClassRegistrar& Default(long long value) {
        TPropInfo& p = m_info.Props.back();
        p.HasDefault = true;
        p.Default = value;
        return *this;
    }
    // When the property registered last is stored: stored is a member function or any
    // callable that takes a T* and returns a bool.
    template <class P>
    TClassRegistrar& StoredWhen(P stored) {
        m_info.Props.back().IsStored = [stored](TObject* o) { return bool(std::invoke(stored, Cast(o))); };
        return *this;
    }
    // A property the class streams itself: read and write take a TValueReader& or a
    // TValueWriter&; hasData tells whether there is anything to write.
    template <class R, class W, class H>
    TClassRegistrar& Defined(const std::string& name, R read, W write, H hasData) {
        m_info.Defined.push_back(TDefinedPropInfo{});
        TDefinedPropInfo& p = m_info.Defined.back();
        p.Name = name;
        p.Read = [read](TObject* o, TValueReader& reader) { (Cast(o)->*read)(reader); };
        p.Write = [write](TObject* o, TValueWriter& writer) { (Cast(o)->*write)(writer); };
        p.HasData = [hasData](TObject* o) { return bool((Cast(o)->*hasData)()); };
        return *this;
    }
    template <class G, class S>
    TClassRegistrar& Binary(const std::string& name, G get, S set) {
        TPropInfo& p = Add(name, TTypeKind::tkBinary, "Binary");
        p.GetBytes = [get](TObject* o) { return std::string((Cast(o)->*get)()); };
        p.SetBytes = [set](TObject* o, const std::string& v) { (Cast(o)->*set)(v); };
        return *this;
    }

private:
    static T* Cast(TObject* o) {
        T* typed = dynamic_cast<T*>(o);
        if (!typed) throw EInvalidCast("Invalid class typecast");
        return typed;
    }
    TPropInfo& Add(const std::string& name, TTypeKind kind, const std::string& typeName) {
        m_info.Props.push_back(TPropInfo{});
        TPropInfo& p = m_info.Props.back();
        p.Name = name;
        p.Kind = kind;
        p.TypeName = typeName;
        return p;
    }
    // A string property without a getter: reading it gives "".
    template <class S>
    TPropInfo& SetterOnly(const std::string& name, S set) {
        TPropInfo& p = Add(name, TTypeKind::tkString, "String");
        p.GetStr = [](TObject*) { return std::string(); };
        p.SetStr = [set](TObject* o, const std::string& v) { (Cast(o)->*set)(v); };
        return p;
    }
    template <class G, class S>
    TClassRegistrar& Ordinal(const std::string& name, TTypeKind kind, const std::string& typeName,
                             std::vector<std::string> names, G get, S set) {
        TPropInfo& p = Add(name, kind, typeName);
        p.Names = std::move(names);
        p.GetOrd = [get](TObject* o) { return static_cast<long long>((Cast(o)->*get)()); };
        p.SetOrd = [set](TObject* o, long long v) {
            using Arg = typename SetterArg<S>::type;
            (Cast(o)->*set)(static_cast<Arg>(v));
        };
        return *this;
    }
    template <class S>
    struct SetterArg;
    template <class C, class R, class A>
    struct SetterArg<R (C::*)(A)> {
        using type = std::decay_t<A>;
    };

    TClassInfo& m_info;
};

// Text form of property values, as stored forms and form storage write them.
std::string GetPropText(TObject* object, const TPropInfo& prop);
// Sets from text; throws EConvertError on a value the property cannot take.
void SetPropText(TObject* object, const TPropInfo& prop, const std::string& text);
