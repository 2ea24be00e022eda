/*
 * Parses the text of a stored form and applies it to a root component and the components it
 * creates. Lexer turns the text into tokens carrying line numbers for error messages. TReader
 * walks the brace-delimited bodies recursively: it creates children through the class registry,
 * sets properties through TPropInfo, binds events to the form's handlers, and hands properties a
 * class streams itself to that class through StoredValueReader. Component references are queued as
 * fixups and resolved only after the whole text is read. After that, csReading is dropped and
 * Loaded is called on every component.
 */
#include "ui/StoredForms.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ui/ComCtrls.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Gauges.h"
#include "ui/ImgList.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/TypInfo.h"

namespace {

// Symbol also marks a list inside StoredValue.
enum class Tok { End, Ident, String, Number, Symbol, Hex };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    // The line on which the token starts, used by Fail.
    int line = 1;
};

class Lexer {
public:
    // The first token is read on construction, so Peek is valid at once. The lexer keeps a
    // reference to the text, which therefore must outlive it.
    explicit Lexer(const std::string& text) : m_text(text) { Next(); }
    const Token& Peek() const { return m_token; }
    Token Take() {
        Token t = m_token;
        Next();
        return t;
    }
    // Errors are located at the line of the current lookahead token.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EReadError(Format("Stored form, line %d: %s", m_token.line, what.c_str()));
    }
    Token Expect(Tok kind, const char* symbol = nullptr) {
        if (m_token.kind != kind || (symbol && m_token.text != symbol))
            Fail(std::string("expected ") + (symbol ? std::string("'") + symbol + "'" : "a name") + ", found '" +
                 m_token.text + "'");
        return Take();
    }
    bool IsSymbol(const char* symbol) const { return m_token.kind == Tok::Symbol && m_token.text == symbol; }

private:
    // Keeps exactly one token of lookahead in m_token. At end of input it leaves an End token with
    // empty text.
    void Next() {
        SkipBlanks();
        m_token = Token{};
        m_token.line = m_line;
        if (m_pos >= m_text.size()) return;
        char c = m_text[m_pos];
        // Dots are part of identifiers, so "Font.Name" is one token that ResolveHolder splits
        // later.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = m_pos;
            while (m_pos < m_text.size() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_' || m_text[m_pos] == '.'))
                ++m_pos;
            m_token.text = m_text.substr(start, m_pos - start);
            m_token.kind = Tok::Ident;
            // "hex" becomes binary data only when '(' follows it immediately. Anywhere else it
            // stays an ordinary identifier.
            if (m_token.text == "hex" && m_pos < m_text.size() && m_text[m_pos] == '(') ReadHex();
            return;
        }
        // Checked before numbers because '-' also starts a negative number.
        if (c == '-' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '>') {
            m_pos += 2;
            m_token.kind = Tok::Symbol;
            m_token.text = "->";
            return;
        }
        // The scan is loose: any run of hex digits, dots, '$' and 'e' is taken, so "12abc" is one
        // Number token, and the text is judged later by whatever converts it.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$') {
            std::size_t start = m_pos++;
            // A sign may follow the exponent's "e" of a decimal number ("1e+20").
            auto exponentSign = [&] {
                // Worked example: in "1e+20" the '+' follows 'e' and the token does not start with
                // '$', so it is included. In "$1E-2", 'E' is a hex digit, so '-' ends the token
                // and begins a new one.
                char sign = m_text[m_pos];
                return (sign == '+' || sign == '-') && m_text[start] != '$' &&
                       (m_text[m_pos - 1] == 'e' || m_text[m_pos - 1] == 'E');
            };
            while (m_pos < m_text.size() &&
                   (std::isxdigit(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '.' ||
                    m_text[m_pos] == '$' || m_text[m_pos] == 'e' || m_text[m_pos] == 'E' || exponentSign()))
                ++m_pos;
            m_token.text = m_text.substr(start, m_pos - start);
            m_token.kind = Tok::Number;
            return;
        }
        if (c == '"') {
            ReadString();
            return;
        }
        ++m_pos;
        m_token.kind = Tok::Symbol;
        m_token.text = std::string(1, c);
    }

    // Semicolons and commas are skipped like blanks, so they are optional separators anywhere. A
    // "//" comment stops at its newline, which the next pass counts.
    void SkipBlanks() {
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (c == '\n') ++m_line;
            if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else {
                break;
            }
        }
    }

    void ReadString() {
        ++m_pos;
        std::string value;
        while (true) {
            if (m_pos >= m_text.size() || m_text[m_pos] == '\n') Fail("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"') break;
            if (c != '\\') {
                value += c;
                continue;
            }
            if (m_pos >= m_text.size()) Fail("unterminated string");
            char e = m_text[m_pos++];
            switch (e) {
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'x': {
                if (m_pos + 2 > m_text.size()) Fail("bad \\x escape");
                value += static_cast<char>(std::strtol(m_text.substr(m_pos, 2).c_str(), nullptr, 16));
                m_pos += 2;
                break;
            }
            default: value += e; break;
            }
        }
        m_token.kind = Tok::String;
        m_token.text = value;
    }

    // Whitespace and line breaks may appear inside the parentheses. Digits pair up into bytes, so
    // "0A 1" fails because one digit is left over.
    void ReadHex() {
        ++m_pos;  // '('
        std::string bytes;
        std::string digits;
        while (m_pos < m_text.size() && m_text[m_pos] != ')') {
            char c = m_text[m_pos++];
            if (c == '\n') ++m_line;
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) Fail("bad digit in hex data");
            digits += c;
            if (digits.size() == 2) {
                bytes += static_cast<char>(std::strtol(digits.c_str(), nullptr, 16));
                digits.clear();
            }
        }
        if (m_pos >= m_text.size() || !digits.empty()) Fail("unterminated hex data");
        ++m_pos;
        m_token.kind = Tok::Hex;
        m_token.text = bytes;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    Token m_token;
};

// A defined property's value as the text holds it: a string, a number, an identifier,
// or a list of values (kind Symbol).
struct StoredValue {
    Tok kind;
    std::string text;
    // Filled only for a list; its elements may be lists again.
    std::vector<StoredValue> items;
};

// Frames form a stack of positions. The bottom frame points at m_top, a one-element vector holding
// the whole value, so the first read takes that value and each opened list pushes a frame over its
// items.
class StoredValueReader : public TValueReader {
public:
    explicit StoredValueReader(const StoredValue& value) : m_top{value} { m_frames.push_back({&m_top, 0}); }

    void ReadListBegin() override {
        const StoredValue& value = Next();
        if (value.kind != Tok::Symbol) throw EReadError("a list expected, found '" + value.text + "'");
        // The new frame points into the StoredValue the reader was built from, which must
        // therefore outlive the reader.
        m_frames.push_back({&value.items, 0});
    }
    bool EndOfList() override { return m_frames.back().index >= m_frames.back().items->size(); }
    void ReadListEnd() override {
        // Fewer than two frames means no list is open. A list also may not close while any of its
        // values remain unread.
        if (m_frames.size() < 2 || !EndOfList()) throw EReadError("the end of a list expected");
        m_frames.pop_back();
    }
    std::string ReadString() override {
        const StoredValue& value = Next();
        if (value.kind != Tok::String) throw EReadError("a string expected");
        return value.text;
    }
    long long ReadInteger() override {
        const StoredValue& value = Next();
        if (value.kind != Tok::Number) throw EReadError("an integer expected");
        return TextToInteger(value.text);
    }
    // True only when every list has been closed and the single top value has been consumed.
    bool AllRead() const { return m_frames.size() == 1 && m_frames.back().index == 1; }

private:
    struct Frame {
        const std::vector<StoredValue>* items;
        std::size_t index;
    };
    // Advances the innermost frame, failing when the property asks for more values than the text
    // holds.
    const StoredValue& Next() {
        Frame& frame = m_frames.back();
        if (frame.index >= frame.items->size()) throw EReadError("fewer values than the property takes");
        return (*frame.items)[frame.index++];
    }
    std::vector<StoredValue> m_top;
    std::vector<Frame> m_frames;
};

}  // namespace

// Reads one stored form. Kept as a class so TComponent can let it set the loading state.
class TReader {
public:
    TReader(TComponent* root, const std::string& text) : m_root(root), m_lexer(text) {}

    // The expected shape is "Name: Class { ... }". The class name after the colon is consumed, and
    // the root keeps its own class.
    void Read() {
        m_root->m_state |= csLoading | csReading;
        try {
            Token name = m_lexer.Expect(Tok::Ident);
            // The root comes first in m_loaded, so Loaded runs on it before its children, in the
            // order they appear in the text.
            m_loaded.push_back({m_root, name.line});
            m_lexer.Expect(Tok::Symbol, ":");
            m_lexer.Expect(Tok::Ident);
            m_root->SetName(name.text);
            ReadBody(m_root);
            if (m_lexer.Peek().kind != Tok::End) m_lexer.Fail("text after the end of the form");
            // Fixups run only after the whole text is read, so a reference may name a component
            // declared further down.
            for (auto& fixup : m_fixups) fixup();
        } catch (...) {
            // On any failure both flags are cleared from the root and from every component created
            // so far, and the error is rethrown.
            m_root->m_state &= ~(csLoading | csReading);
            for (const Loading& l : m_loaded) l.component->m_state &= ~(csLoading | csReading);
            throw;
        }
        // csReading goes first; csLoading is left in place for Loaded. When a Loaded call fails,
        // the flag is cleared here instead.
        for (const Loading& l : m_loaded) l.component->m_state &= ~csReading;
        // Every component finishes loading; the first failure is reported with the
        // line where its component begins.
        std::string failure;
        for (const Loading& l : m_loaded) {
            try {
                l.component->Loaded();
            } catch (const Exception& e) {
                l.component->m_state &= ~csLoading;
                if (failure.empty())
                    failure = Format("Stored form, line %d: %s: %s", l.line, l.component->Name().c_str(),
                                     e.Message().c_str());
            }
        }
        // This is thrown only after every component has had its Loaded call.
        if (!failure.empty()) throw EReadError(failure);
    }

private:
    // Each entry is "name: Class { }" for a child, "name -> Handler" for an event, or "name =
    // value" for a property. The End check stops a missing '}' from looping forever.
    void ReadBody(TObject* object) {
        m_lexer.Expect(Tok::Symbol, "{");
        while (!m_lexer.IsSymbol("}")) {
            if (m_lexer.Peek().kind == Tok::End) m_lexer.Fail("missing '}'");
            Token name = m_lexer.Expect(Tok::Ident);
            if (m_lexer.IsSymbol(":")) {
                m_lexer.Take();
                ReadChild(object, name, m_lexer.Expect(Tok::Ident).text);
            } else if (m_lexer.IsSymbol("->")) {
                m_lexer.Take();
                BindEvent(object, name.text, m_lexer.Expect(Tok::Ident).text);
            } else {
                m_lexer.Expect(Tok::Symbol, "=");
                ReadProperty(object, name.text);
            }
        }
        m_lexer.Take();
    }

    // Every child is created with the root as its argument, whatever its nesting. Only a control
    // inside a TWinControl gets a parent, and a menu item goes into a menu's Items or into its
    // parent item. Any other pairing creates no link.
    void ReadChild(TObject* parent, const Token& nameToken, const std::string& className) {
        const std::string& name = nameToken.text;
        const TClassInfo* info = FindClassInfo(className);
        if (!info || !info->Create) m_lexer.Fail("class " + className + " not found");
        TComponent* child = info->Create(m_root);
        m_loaded.push_back({child, nameToken.line});
        child->m_state |= csLoading | csReading;
        child->SetName(name);
        if (auto* control = dynamic_cast<TControl*>(child)) {
            if (auto* window = dynamic_cast<TWinControl*>(parent)) control->SetParent(window);
        } else if (auto* item = dynamic_cast<TMenuItem*>(child)) {
            if (auto* menu = dynamic_cast<TMenu*>(parent)) menu->Items()->Add(item);
            else if (auto* parentItem = dynamic_cast<TMenuItem*>(parent)) parentItem->Add(item);
        }
        // On a form root, the child is also published as a field under its name.
        if (auto* form = dynamic_cast<TCustomForm*>(m_root)) form->SetField(name, child);
        ReadBody(child);
    }

    // Follows "Font.Name" to the object that holds the last part, and returns that part.
    std::string ResolveHolder(TObject*& object, const std::string& path) {
        std::size_t start = 0;
        // Worked example: for "Font.Name", "Font" must be a class property that is not a component
        // reference and holds an object. object becomes that object, and "Name" is returned.
        for (std::size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1) {
            std::string part = path.substr(start, dot - start);
            const TPropInfo* prop = GetPropInfo(object, part);
            if (!prop) m_lexer.Fail("property " + path + " not found on " + ClassNameOf(object));
            if (prop->Kind != TTypeKind::tkClass || prop->IsComponentReference())
                m_lexer.Fail(part + " holds no properties");
            object = prop->GetObject(object);
            if (!object) m_lexer.Fail(part + " is empty");
        }
        return path.substr(start);
    }

    const TPropInfo* Resolve(TObject*& object, const std::string& path) {
        const TPropInfo* prop = GetPropInfo(object, ResolveHolder(object, path));
        if (!prop) m_lexer.Fail("property " + path + " not found on " + ClassNameOf(object));
        return prop;
    }

    // Handlers are looked up only when the root is a form; any other root always fails here.
    // Exceptions from SetMethod are rethrown with the current line.
    void BindEvent(TObject* object, const std::string& path, const std::string& handler) {
        const TPropInfo* prop = Resolve(object, path);
        if (prop->Kind != TTypeKind::tkMethod) m_lexer.Fail(path + " is not an event");
        auto* form = dynamic_cast<TCustomForm*>(m_root);
        const std::any* fn = form ? form->FindHandler(handler) : nullptr;
        if (!fn) m_lexer.Fail("handler " + handler + " not found for " + path);
        try {
            prop->SetMethod(object, *fn);
            form->NoteBoundHandler(object, prop->Name, handler);
        } catch (const Exception& e) {
            m_lexer.Fail(e.Message());
        }
    }

    // The first token of the value selects the form: "(" a string list, "<" a collection, "[" a
    // set, hex data, strings, a name for a component reference, or otherwise a name or number
    // passed as text.
    void ReadProperty(TObject* object, const std::string& path) {
        const std::string last = ResolveHolder(object, path);
        const TPropInfo* prop = GetPropInfo(object, last);
        if (!prop) {
            // A property the class streams itself, else none at all.
            if (const TDefinedPropInfo* defined = GetDefinedPropInfo(object, last)) {
                ReadDefined(object, *defined, path);
                return;
            }
            m_lexer.Fail("property " + path + " not found on " + ClassNameOf(object));
        }
        Token value = m_lexer.Peek();
        try {
            if (m_lexer.IsSymbol("(")) {
                ReadStrings(object, *prop);
            } else if (m_lexer.IsSymbol("<")) {
                ReadCollection(object, *prop);
            } else if (m_lexer.IsSymbol("[")) {
                // The set is rebuilt as text with a trailing comma: "[akLeft akTop]" becomes
                // "[akLeft,akTop,]". Because commas are skipped as blanks, "[akLeft, akTop]" gives
                // the same result.
                std::string set = "[";
                m_lexer.Take();
                while (!m_lexer.IsSymbol("]")) {
                    if (m_lexer.Peek().kind == Tok::End) m_lexer.Fail("missing ']'");
                    set += m_lexer.Expect(Tok::Ident).text + ",";
                }
                m_lexer.Take();
                SetPropText(object, *prop, set + "]");
            } else if (value.kind == Tok::Hex) {
                m_lexer.Take();
                if (prop->Kind != TTypeKind::tkBinary) m_lexer.Fail(path + " takes no binary data");
                prop->SetBytes(object, value.text);
            } else if (value.kind == Tok::String) {
                std::string text;
                while (m_lexer.Peek().kind == Tok::String) text += m_lexer.Take().text;
                SetPropText(object, *prop, text);
            } else if (value.kind == Tok::Ident && prop->IsComponentReference()) {
                m_lexer.Take();
                std::string name = value.text;
                // Deferred to the end of Read. "nil" in any letter case sets null, and the root
                // can be named by its own name, also without regard to case.
                m_fixups.push_back([this, object, prop, name, line = value.line] {
                    TComponent* target = nullptr;
                    if (UpperCase(name) != "NIL") {
                        target = m_root->FindComponent(name);
                        if (!target && UpperCase(name) == UpperCase(m_root->Name())) target = m_root;
                        if (!target)
                            throw EReadError(Format("Stored form, line %d: component %s not found", line, name.c_str()));
                    }
                    prop->SetObject(object, target);
                });
            } else if (value.kind == Tok::Ident || value.kind == Tok::Number) {
                m_lexer.Take();
                SetPropText(object, *prop, value.text);
            } else {
                m_lexer.Fail("unexpected '" + value.text + "'");
            }
        } catch (const EReadError&) {
            throw;
        } catch (const Exception& e) {
            throw EReadError(Format("Stored form, line %d: %s: %s", value.line, path.c_str(), e.Message().c_str()));
        }
    }

    // A defined property's value, one value or a list, handed to the class's reader.
    void ReadDefined(TObject* object, const TDefinedPropInfo& prop, const std::string& path) {
        // Taken before the value is read, so errors point at where the value starts.
        int line = m_lexer.Peek().line;
        StoredValue value = ReadValue();
        try {
            StoredValueReader reader(value);
            prop.Read(object, reader);
            if (!reader.AllRead()) throw EReadError("more values than the property takes");
        } catch (const Exception& e) {
            throw EReadError(Format("Stored form, line %d: %s: %s", line, path.c_str(), e.Message().c_str()));
        }
    }

    // Parenthesised lists nest recursively. A list is marked with kind Symbol and text "(".
    StoredValue ReadValue() {
        Token token = m_lexer.Peek();
        if (m_lexer.IsSymbol("(")) {
            m_lexer.Take();
            StoredValue list{Tok::Symbol, "(", {}};
            while (!m_lexer.IsSymbol(")")) {
                if (m_lexer.Peek().kind == Tok::End) m_lexer.Fail("missing ')'");
                list.items.push_back(ReadValue());
            }
            m_lexer.Take();
            return list;
        }
        if (token.kind != Tok::String && token.kind != Tok::Number && token.kind != Tok::Ident)
            m_lexer.Fail("unexpected '" + token.text + "'");
        m_lexer.Take();
        return StoredValue{token.kind, token.text, {}};
    }

    // The list is replaced, not appended to. Adjacent strings become separate items here, unlike a
    // scalar string value.
    void ReadStrings(TObject* object, const TPropInfo& prop) {
        auto* strings = prop.Kind == TTypeKind::tkClass ? dynamic_cast<TStrings*>(prop.GetObject(object)) : nullptr;
        if (!strings) m_lexer.Fail(prop.Name + " is not a string list");
        m_lexer.Take();
        strings->BeginUpdate();
        strings->Clear();
        while (!m_lexer.IsSymbol(")")) {
            if (m_lexer.Peek().kind != Tok::String) {
                // EndUpdate is called before failing, so the BeginUpdate above stays balanced.
                strings->EndUpdate();
                m_lexer.Fail("a string list holds strings only");
            }
            strings->Add(m_lexer.Take().text);
        }
        m_lexer.Take();
        strings->EndUpdate();
    }

    // Existing items are cleared, and each "{ }" body is read into a new item returned by Add.
    void ReadCollection(TObject* object, const TPropInfo& prop) {
        auto* collection = prop.Kind == TTypeKind::tkClass ? dynamic_cast<TCollection*>(prop.GetObject(object)) : nullptr;
        if (!collection) m_lexer.Fail(prop.Name + " is not a collection");
        m_lexer.Take();
        collection->BeginUpdate();
        collection->Clear();
        while (!m_lexer.IsSymbol(">")) {
            if (!m_lexer.IsSymbol("{")) {
                collection->EndUpdate();
                m_lexer.Fail("a collection holds { } items only");
            }
            ReadBody(collection->Add());
        }
        m_lexer.Take();
        collection->EndUpdate();
    }

    struct Loading {
        TComponent* component;
        int line;  // where its description begins
    };

    TComponent* m_root;
    Lexer m_lexer;
    std::vector<Loading> m_loaded;
    // Closures that set component references, queued by ReadProperty and run once parsing is
    // complete.
    std::vector<std::function<void()>> m_fixups;
};

void ReadComponentText(TComponent* root, const std::string& text) {
    TReader(root, text).Read();
}

void RegisterStandardClasses() {
    // The static flag turns repeat calls into no-ops.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // The base classes are registered first, each with the name of its parent class.
    TClassRegistrar<TPersistent>("TPersistent", "");
    TClassRegistrar<TComponent>("TComponent", "TPersistent");
    TClassRegistrar<TCollectionItem>("TCollectionItem", "TPersistent");
    RegisterGraphicsClasses();
    RegisterMenusClasses();
    RegisterControlsClasses();
    RegisterFormsClasses();
    RegisterImgListClasses();
    RegisterExtCtrlsClasses();
    RegisterStdCtrlsClasses();
    RegisterComCtrlsClasses();
    RegisterGaugesClasses();
}
