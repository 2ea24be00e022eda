// Writing a component tree as stored-form text, in the form the reader takes back: a
// property is written when it differs from its default, nested objects by dotted
// paths, and each component inside the one it belongs in (its parent control, menu or
// menu item, else the root).
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/Menus.h"
#include "ui/StoredForms.h"
#include "ui/TypInfo.h"

namespace {

// A string in double quotes with the reader's escapes; bytes from 128 up stay as they
// are (UTF-8 text reads back unchanged).
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 32 || c == 127) out += Format("\\x%02X", c);
            else out += ch;
        }
    }
    return out + "\"";
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A defined property's values on one line, lists in parentheses.
class TextValueWriter : public TValueWriter {
public:
    void WriteListBegin() override {
        Separate();
        m_text += '(';
    }
    void WriteListEnd() override { m_text += ')'; }
    void WriteString(const std::string& value) override {
        Separate();
        m_text += Quoted(value);
    }
    void WriteInteger(long long value) override {
        Separate();
        m_text += std::to_string(value);
    }
    const std::string& Text() const { return m_text; }

private:
    void Separate() {
        if (!m_text.empty() && m_text.back() != '(') m_text += ' ';
    }
    std::string m_text;
};

class FormWriter {
public:
    explicit FormWriter(TComponent* root) : m_root(root), m_form(dynamic_cast<TCustomForm*>(root)) {}

    std::string Write() {
        WriteComponent(m_root, 0);
        return m_text;
    }

private:
    void WriteComponent(TComponent* component, int depth) {
        Line(depth, component->Name() + " : " + ClassNameOf(component) + " {");
        component->WriteState();
        std::vector<std::string> properties;
        WriteProperties(component, "", properties);
        for (const std::string& property : properties) Line(depth + 1, property);
        for (int i = 0; i < m_root->ComponentCount(); ++i) {
            TComponent* child = m_root->Components(i);
            TComponent* place = Placement(child);
            if (place == component || (component == m_root && !place)) WriteComponent(child, depth + 1);
        }
        Line(depth, "}");
    }

    // The component whose description holds child's: its parent control, its parent
    // menu item or menu; nullptr for the root.
    TComponent* Placement(TComponent* child) const {
        if (auto* control = dynamic_cast<TControl*>(child)) return control->Parent();
        auto* item = dynamic_cast<TMenuItem*>(child);
        if (!item || !item->Parent()) return nullptr;
        for (int i = 0; i < m_root->ComponentCount(); ++i)
            if (auto* menu = dynamic_cast<TMenu*>(m_root->Components(i)))
                if (menu->Items() == item->Parent()) return menu;
        return item->Parent();
    }

    // "Name = value" for every property that differs from its default; the properties
    // of owned objects (a font, a sender address) by their dotted paths.
    void WriteProperties(TObject* object, const std::string& prefix, std::vector<std::string>& out) {
        for (const TPropInfo* prop : GetPropList(object)) {
            if (!IsStoredProp(object, *prop)) continue;
            std::string path = prefix + prop->Name;
            switch (prop->Kind) {
            case TTypeKind::tkMethod: {
                std::string handler = m_form ? m_form->BoundHandler(object, prop->Name) : std::string();
                if (!handler.empty()) out.push_back(path + " -> " + handler);
                break;
            }
            case TTypeKind::tkBinary:
                out.push_back(path + " = hex(" + Hex(prop->GetBytes(object)) + ")");
                break;
            case TTypeKind::tkClass:
                WriteObject(object, *prop, path, out);
                break;
            case TTypeKind::tkChar:
            case TTypeKind::tkString:
                out.push_back(path + " = " + Quoted(GetPropText(object, *prop)));
                break;
            default:
                out.push_back(path + " = " + GetPropText(object, *prop));
                break;
            }
        }
        for (const TDefinedPropInfo* defined : GetDefinedProps(object)) {
            if (!defined->HasData(object)) continue;
            TextValueWriter writer;
            defined->Write(object, writer);
            out.push_back(prefix + defined->Name + " = " + writer.Text());
        }
    }

    void WriteObject(TObject* object, const TPropInfo& prop, const std::string& path, std::vector<std::string>& out) {
        TObject* value = prop.GetObject(object);
        if (prop.IsComponentReference()) {
            // The reader finds the root and the components it owns.
            auto* target = dynamic_cast<TComponent*>(value);
            if (target && !target->Name().empty() && (target == m_root || target->Owner() == m_root))
                out.push_back(path + " = " + target->Name());
        } else if (auto* strings = dynamic_cast<TStrings*>(value)) {
            if (strings->Count() == 0) return;
            std::string text = "(";
            for (int i = 0; i < strings->Count(); ++i) text += (i ? " " : "") + Quoted(strings->Strings(i));
            out.push_back(path + " = " + text + ")");
        } else if (auto* collection = dynamic_cast<TCollection*>(value)) {
            if (collection->Count() == 0) return;
            std::string text = "<";
            for (int i = 0; i < collection->Count(); ++i) {
                std::vector<std::string> item;
                WriteProperties(collection->Items(i), "", item);
                text += " {";
                for (const std::string& property : item) text += " " + property;
                text += " }";
            }
            out.push_back(path + " = " + text + " >");
        } else if (auto* graphic = dynamic_cast<TGraphic*>(value); !graphic || !graphic->Empty()) {
            // An empty picture has no data to write (nor can it give any).
            WriteProperties(value, path + ".", out);
        }
    }

    void Line(int depth, const std::string& text) {
        m_text += std::string(static_cast<std::size_t>(depth) * 2, ' ') + text + "\n";
    }

    TComponent* m_root;
    TCustomForm* m_form;
    std::string m_text;
};

}  // namespace

std::string WriteComponentText(TComponent* root) {
    return FormWriter(root).Write();
}
