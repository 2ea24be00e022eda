// The string lists that standard controls publish over their widgets' own items: the
// lines of a text editor, and the items of a combo box or list widget. Internal to ui/.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/Classes.h"
#include "ui/StdCtrls.h"

class QComboBox;
class QListWidget;
class QTextDocument;
class QAbstractScrollArea;

// Items of an item widget: the text lives in the widget, the objects beside it.
class TItemStrings : public TStrings {
public:
    struct Ops {
        std::function<int()> count;
        std::function<std::string(int)> get;
        std::function<void(int, const std::string&)> put;
        std::function<void(int, const std::string&)> insert;
        std::function<void(int)> remove;
        std::function<void()> clear;
    };
    explicit TItemStrings(Ops ops) : m_ops(std::move(ops)) {}
    int Count() const override { return m_ops.count(); }
    void Insert(int index, const std::string& value) override;
    void Delete(int index) override;
    void Clear() override;

protected:
    std::string Get(int index) const override;
    void Put(int index, const std::string& value) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;

private:
    Ops m_ops;
    std::vector<TObject*> m_objects;
};

std::unique_ptr<TItemStrings> MakeComboStrings(std::function<QComboBox*()> combo);
std::unique_ptr<TItemStrings> MakeListWidgetStrings(std::function<QListWidget*()> list);

// The lines of a text document, one block a line. As in the platform's edit controls,
// an empty last line (text ending in a line break) is not counted.
// The program's own changes are not the user's to undo, as in those controls.
class TEditorStrings : public TStrings {
public:
    explicit TEditorStrings(std::function<QTextDocument*()> document) : m_document(std::move(document)) {}
    int Count() const override;
    void Insert(int index, const std::string& value) override;
    void Delete(int index) override;
    void Clear() override;

protected:
    std::string Get(int index) const override;
    void Put(int index, const std::string& value) override;

private:
    std::function<QTextDocument*()> m_document;
};

void ApplyScrollBarsTo(QAbstractScrollArea* editor, TScrollStyle scrollBars, bool wordWrap);
