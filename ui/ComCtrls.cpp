/*
 * Implements three common controls on the Qt toolkit: a list view over a QTreeWidget, a rich edit
 * over a QTextEdit and a painted status bar. Columns and status panels are collection items whose
 * setters report through the collection's OnUpdate, which rebuilds the header or repaints the bar.
 * List items wrap tree rows and keep their sub-items as a string list mapped onto the row's later
 * columns. The rich edit answers the platform's edit messages with document and scroll-bar
 * operations and reports scroll-bar use as scroll messages. The registration function binds each
 * stored property name to its getter and setter.
 */
#include "ui/ComCtrls.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "platform/CodePage.h"
#include "ui/Forms.h"
#include "ui/QtText.h"
#include "ui/StdCtrlsStrings.h"
#include "ui/TypInfo.h"

namespace {

// A scroll bar that tells of its own use: a move that comes of its own handling of the
// mouse (arrows, page areas, thumb), of its menu or of its repeat timer. A move that the
// edit asks of it (the page keys, the wheel over the text or over the bar) or that code
// makes is not told: it is no use of the scroll bar.
class TOwnUseScrollBar : public QScrollBar {
public:
    TOwnUseScrollBar(Qt::Orientation orientation, std::function<void(int value)> used)
        : QScrollBar(orientation), m_used(std::move(used)) {
        // An action is the bar's own when it comes during its own handling and moves the
        // thumb away from the value it is about to set.
        connect(this, &QAbstractSlider::actionTriggered,
                [this](int) { m_ownMove = m_ownHandling > 0 && sliderPosition() != value(); });
        connect(this, &QAbstractSlider::valueChanged, [this](int value) {
            // The flag is consumed by the first value change, so each own action reports at most
            // once.
            if (!m_ownMove) return;
            m_ownMove = false;
            m_used(value);
        });
    }

protected:
    bool event(QEvent* event) override {
        // Wheel events are handled outside the depth count, so a wheel over the bar is not
        // reported as use.
        if (event->type() == QEvent::Wheel) return QScrollBar::event(event);
        // A counter rather than a flag, so nested handling (a menu or timer run inside another
        // event) still counts as the bar's own.
        ++m_ownHandling;
        const bool handled = QScrollBar::event(event);
        --m_ownHandling;
        return handled;
    }

private:
    std::function<void(int value)> m_used;
    int m_ownHandling = 0;  // nesting depth of the bar's own event handling
    bool m_ownMove = false;
};

// Paints the list view's grid lines and keeps the selection to the first column when
// whole rows are not selected.
class TListViewDelegate : public QStyledItemDelegate {
public:
    // Owned by the tree it paints for (a view does not own the delegate it is given).
    TListViewDelegate(TListView* view, QObject* tree) : QStyledItemDelegate(tree), m_view(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem copy = option;
        // The copy drops the selection highlight on columns after the first unless whole rows are
        // selected. The option passed in stays untouched.
        if (!m_view->RowSelect() && index.column() > 0) copy.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, copy, index);
        if (m_view->GridLines()) {
            // Lines run along the bottom and right edges of each cell. Saving and restoring the
            // painter keeps the pen change out of the next cell's painting.
            painter->save();
            painter->setPen(ToQColor(clBtnFace));
            painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
            painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
            painter->restore();
        }
    }

private:
    TListView* m_view;
};

Qt::Alignment ToQtAlignment(TAlignment alignment) {
    // Any alignment other than the two named ones is left-aligned; the vertical alignment is
    // always centred.
    switch (alignment) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// --- Columns ----------------------------------------------------------------------

void TListColumn::SetCaption(const std::string& caption) {
    // Each setter reports through TCollectionItem::Changed. For columns this reaches TListColumns'
    // OnUpdate, which rebuilds the whole header.
    m_caption = caption;
    Changed();
}

void TListColumn::SetWidth(int width) {
    m_width = width;
    Changed();
}

void TListColumn::SetAlignment(TAlignment value) {
    m_alignment = value;
    Changed();
}

void TListColumn::Assign(const TPersistent* source) {
    if (auto* column = dynamic_cast<const TListColumn*>(source)) {
        m_caption = column->m_caption;
        m_width = column->Width();
        m_alignment = column->m_alignment;
        // All three fields are copied before one Changed, so the header is rebuilt once.
        Changed();
        return;
    }
    TCollectionItem::Assign(source);
}

TListColumns::TListColumns(TListView* owner)
    : TCollection([](TCollection* c) { return new TListColumn(c); }, owner), m_view(owner) {
    // The header is rebuilt the same way whichever column changed, or when the whole list changed.
    OnUpdate = [this](TCollectionItem*) { m_view->UpdateColumns(); };
}

// --- Items ------------------------------------------------------------------------

TListItem::TListItem(TListItems* owner) : m_owner(owner), m_item(new QTreeWidgetItem()) {
    // Column 0's user data holds a back-pointer, which FromTreeItem uses to map a tree row to its
    // TListItem.
    m_item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(this)));
    QTreeWidgetItem* row = m_item;
    TListItems* items = owner;
    // These operations make the sub-item string list read and write columns 1 to m_subCount of the
    // row.
    TItemStrings::Ops ops;
    // Sub-item i lives in column i + 1; m_subCount says how many there are.
    ops.count = [this] { return m_subCount; };
    ops.get = [row](int i) { return FromQString(row->text(i + 1)); };
    ops.put = [row](int i, const std::string& v) { row->setText(i + 1, ToQString(v)); };
    ops.insert = [this, row, items](int i, const std::string& v) {
        // Texts are shifted right, starting at the end. For example, with two sub-items in columns
        // 1 and 2, inserting at 0 copies column 2 to 3, then column 1 to 2, and then writes column
        // 1.
        for (int c = m_subCount; c > i; --c) row->setText(c + 1, row->text(c));
        row->setText(i + 1, ToQString(v));
        ++m_subCount;
        // Every column is realigned, since the insert may have filled a column that had no
        // alignment set.
        for (int c = 0; c < items->Owner()->Columns()->Count(); ++c)
            row->setTextAlignment(c, ToQtAlignment(items->Owner()->Columns()->Items(c)->Alignment()));
    };
    ops.remove = [this, row](int i) {
        // For example, with three sub-items, removing 0 copies column 2 to 1 and column 3 to 2,
        // then clears column 3.
        for (int c = i + 1; c < m_subCount; ++c) row->setText(c, row->text(c + 1));
        row->setText(m_subCount, QString());
        --m_subCount;
    };
    ops.clear = [this, row] {
        for (int c = 1; c <= m_subCount; ++c) row->setText(c, QString());
        m_subCount = 0;
    };
    m_subItems = std::make_unique<TItemStrings>(std::move(ops));
}

TListItem::~TListItem() {
    // TListItems takes the row out of the tree before deleting the item.
    delete m_item;
}

std::string TListItem::Caption() const {
    return FromQString(m_item->text(0));
}

void TListItem::SetCaption(const std::string& caption) {
    m_item->setText(0, ToQString(caption));
}

TStrings* TListItem::SubItems() const {
    return m_subItems.get();
}

void TListItem::SetImageIndex(int index) {
    m_imageIndex = index;
    // The icon is refreshed at once from the view's current image list.
    m_owner->Owner()->UpdateImage(this);
}

bool TListItem::Selected() const {
    return m_item->isSelected();
}

void TListItem::SetSelected(bool value) {
    m_item->setSelected(value);
}

int TListItem::Index() const {
    // A linear search in the owner's list.
    return m_owner->IndexOf(this);
}

TListView* TListItem::ListView() const {
    return m_owner->Owner();
}

void TListItem::Delete() {
    // This object is freed by the call, so it must not be used afterwards.
    m_owner->Delete(Index());
}

TListItems::~TListItems() {
    for (TListItem* item : m_items) {
        // Each row leaves the tree before its item is deleted.
        m_view->Tree()->takeTopLevelItem(m_view->Tree()->indexOfTopLevelItem(item->m_item));
        delete item;
    }
}

TListItem* TListItems::Item(int index) const {
    if (index < 0 || index >= Count()) throw EListError(Format("List index out of bounds (%d)", index));
    return m_items[static_cast<std::size_t>(index)];
}

TListItem* TListItems::Add() {
    return Insert(Count());
}

TListItem* TListItems::Insert(int index) {
    // Index Count() is allowed, which is how Add appends.
    if (index < 0 || index > Count()) throw EListError(Format("List index out of bounds (%d)", index));
    auto* item = new TListItem(this);
    // Aligned before it joins the tree: each change of a row in the tree is a change the
    // view is told of.
    for (int c = 0; c < m_view->Columns()->Count(); ++c)
        item->m_item->setTextAlignment(c, ToQtAlignment(m_view->Columns()->Items(c)->Alignment()));
    // The vector and the tree are kept in the same order, so an index means the same row in both.
    m_items.insert(m_items.begin() + index, item);
    m_view->Tree()->insertTopLevelItem(index, item->m_item);
    return item;
}

void TListItems::Delete(int index) {
    TListItem* item = Item(index);
    // The row leaves the vector and the tree before the item is freed.
    m_items.erase(m_items.begin() + index);
    m_view->Tree()->takeTopLevelItem(m_view->Tree()->indexOfTopLevelItem(item->m_item));
    delete item;
}

void TListItems::Clear() {
    while (!m_items.empty()) Delete(Count() - 1);
}

void TListItems::BeginUpdate() {
    // These calls are not counted: one EndUpdate turns painting back on, even after several
    // BeginUpdate calls.
    m_view->Tree()->setUpdatesEnabled(false);
}

void TListItems::EndUpdate() {
    m_view->Tree()->setUpdatesEnabled(true);
}

int TListItems::IndexOf(const TListItem* item) const {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    // Returns -1 when the item is not in this list.
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

// --- TListView --------------------------------------------------------------------

TListView::TListView(TComponent* owner)
    : TWidgetControl(owner),
      m_columns(std::make_unique<TListColumns>(this)),
      m_items(std::make_unique<TListItems>(this)),
      m_imageLink(std::make_unique<TChangeLink>()) {
    SetBounds(0, 0, 250, 150);
    SetTabStop(true);
    // A change in the image list redraws every row's icon.
    m_imageLink->OnChange = [this](TObject*) {
        for (TListItem* item : m_items->m_items) UpdateImage(item);
    };
}

TListView::~TListView() {
    m_items.reset();  // the rows leave the tree before the widget goes
}

QWidget* TListView::CreateWidget(const TCreateParams&) {
    auto* tree = new QTreeWidget();
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setItemDelegate(new TListViewDelegate(this, tree));
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionsMovable(false);
    // The header stays hidden until UpdateColumns and SetViewStyle decide otherwise.
    tree->setHeaderHidden(true);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        // The row losing the current mark is reported before the new one, then OnChange fires.
        // Rows without a TListItem are skipped.
        if (before && OnSelectItem)
            if (TListItem* item = FromTreeItem(before)) OnSelectItem(this, item, false);
        if (now && OnSelectItem)
            if (TListItem* item = FromTreeItem(now)) OnSelectItem(this, item, true);
        if (OnChange) OnChange(this);
    });
    // A column the user sizes keeps its new width, as the stored properties read it.
    QObject::connect(tree->header(), &QHeaderView::sectionResized, [this](int section, int, int size) {
        // The width is written to the field directly, not through SetWidth, so no rebuild of the
        // header follows the user's resize.
        if (section < m_columns->Count()) m_columns->Items(section)->m_width = size;
    });
    // A double click on a row: the rows lie on the tree's viewport, which the bridge does
    // not watch.
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem*, int) { DblClick(); });
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, [this](int section) {
        // Clicks on a section beyond the defined columns are ignored, such as the single column a
        // view without columns shows.
        if (OnColumnClick && section < m_columns->Count()) OnColumnClick(this, m_columns->Items(section));
    });
    return tree;
}

QTreeWidget* TListView::Tree() const {
    // The widget is the QTreeWidget made in CreateWidget.
    return static_cast<QTreeWidget*>(const_cast<TListView*>(this)->Widget());
}

TListItem* TListView::FromTreeItem(QTreeWidgetItem* item) const {
    // A null row gives null; otherwise it reads the pointer stored when the TListItem was built.
    return item ? static_cast<TListItem*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

void TListView::UpdateColumns() {
    QTreeWidget* tree = Tree();
    // At least one tree column stays, so rows still show their caption without columns. With no
    // columns, SetViewStyle then hides the header.
    int count = std::max(1, m_columns->Count());
    tree->setColumnCount(count);
    QStringList labels;
    for (int i = 0; i < m_columns->Count(); ++i) labels << ToQString(m_columns->Items(i)->Caption());
    tree->setHeaderLabels(labels);
    for (int i = 0; i < m_columns->Count(); ++i) {
        TListColumn* column = m_columns->Items(i);
        tree->headerItem()->setTextAlignment(i, ToQtAlignment(column->Alignment()));
        tree->header()->resizeSection(i, column->Width());
    }
    // Reapplied because header visibility depends on the column count.
    SetViewStyle(m_viewStyle);
}

void TListView::SetViewStyle(TViewStyle style) {
    m_viewStyle = style;
    // The header shows only in report style, with headers enabled and at least one column.
    Tree()->setHeaderHidden(style != vsReport || !m_showColumnHeaders || m_columns->Count() == 0);
}

void TListView::SetGridLines(bool value) {
    m_gridLines = value;
    // Only a repaint is needed, since the delegate reads the flag on each paint.
    Tree()->viewport()->update();
}

void TListView::SetRowSelect(bool value) {
    m_rowSelect = value;
    Tree()->viewport()->update();
}

void TListView::SetMultiSelect(bool value) {
    m_multiSelect = value;
    // Multiple selection uses extended mode; otherwise one row at a time.
    Tree()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TListView::SetShowColumnHeaders(bool value) {
    m_showColumnHeaders = value;
    SetViewStyle(m_viewStyle);
}

void TListView::SetSmallImages(TCustomImageList* images) {
    if (images == m_smallImages) return;
    // The old list stops notifying this view, in both directions, before the new one is linked.
    if (m_smallImages) {
        m_smallImages->UnRegisterChanges(m_imageLink.get());
        RemoveFreeNotification(m_smallImages);
    }
    m_smallImages = images;
    if (images) {
        images->RegisterChanges(m_imageLink.get());
        FreeNotification(images);
        // The tree's icon size follows the new list.
        Tree()->setIconSize(QSize(images->Width(), images->Height()));
    }
    // Every row is refreshed, which clears icons when the list is set to null.
    for (TListItem* item : m_items->m_items) UpdateImage(item);
}

void TListView::Notification(TComponent* component, TOperation operation) {
    TWidgetControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == m_smallImages) {
        m_smallImages = nullptr;
        // The pointer is cleared in any case. A view that is itself being destroyed skips
        // refreshing its rows.
        if (!IsDestroying())
            for (TListItem* item : m_items->m_items) UpdateImage(item);
    }
}

void TListView::UpdateImage(TListItem* item) {
    int index = item->m_imageIndex;
    // An icon is drawn only for an index inside the list. For example, -1, or an index at or past
    // Count(), clears it.
    if (m_smallImages && index >= 0 && index < m_smallImages->Count())
        item->m_item->setIcon(0, QIcon(QPixmap::fromImage(m_smallImages->Image(index))));
    else item->m_item->setIcon(0, QIcon());
}

TListItem* TListView::Selected() const {
    // Returns the first selected row in item order, which with MultiSelect may be one of several.
    for (TListItem* item : m_items->m_items)
        if (item->Selected()) return item;
    return nullptr;
}

void TListView::SetSelected(TListItem* item) {
    // A null item only clears the selection. Setting the current row emits currentItemChanged, so
    // OnSelectItem and OnChange fire.
    Tree()->clearSelection();
    if (item) {
        item->SetSelected(true);
        Tree()->setCurrentItem(item->m_item);
    }
}

TListItem* TListView::ItemFocused() const {
    // The tree's current row, which need not be selected.
    return FromTreeItem(Tree()->currentItem());
}

int TListView::SelCount() const {
    return static_cast<int>(Tree()->selectedItems().size());
}

// --- TCustomRichEdit --------------------------------------------------------------

TColor TTextAttributes::Color() const {
    // Read from the cursor's character format. The setters merge into the current character
    // format, which applies to the selection or to text typed next.
    return FromQColor(m_edit->TextCursor().charFormat().foreground().color());
}

void TTextAttributes::SetColor(TColor color) {
    QTextCharFormat format;
    format.setForeground(ToQColor(color));
    m_edit->Edit()->mergeCurrentCharFormat(format);
}

TFontStyles TTextAttributes::Style() const {
    QTextCharFormat format = m_edit->TextCursor().charFormat();
    TFontStyles style = 0;
    // Each style is stored as the bit numbered by its value.
    if (format.fontWeight() >= QFont::Bold) style |= 1u << fsBold;
    if (format.fontItalic()) style |= 1u << fsItalic;
    if (format.fontUnderline()) style |= 1u << fsUnderline;
    if (format.fontStrikeOut()) style |= 1u << fsStrikeOut;
    return style;
}

void TTextAttributes::SetStyle(TFontStyles style) {
    QTextCharFormat format;
    // All four attributes are written, so styles missing from the set are turned off.
    format.setFontWeight((style & (1u << fsBold)) ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & (1u << fsItalic));
    format.setFontUnderline(style & (1u << fsUnderline));
    format.setFontStrikeOut(style & (1u << fsStrikeOut));
    m_edit->Edit()->mergeCurrentCharFormat(format);
}

std::string TTextAttributes::Name() const {
    // The first font family, or empty when there is none.
    return FromQString(m_edit->TextCursor().charFormat().fontFamilies().toStringList().value(0));
}

void TTextAttributes::SetName(const std::string& name) {
    // The name goes through TFont, so the family matches what TFont maps that name to.
    TFont font;
    font.SetName(name);
    QTextCharFormat format;
    format.setFontFamilies({font.ToQFont().family()});
    m_edit->Edit()->mergeCurrentCharFormat(format);
}

int TTextAttributes::Size() const {
    // Pixels are converted to points at 96 pixels per inch. For example, 16 px gives MulDiv(16,
    // 72, 96) = 12.
    return MulDiv(m_edit->TextCursor().charFormat().font().pixelSize(), 72, 96);
}

void TTextAttributes::SetSize(int size) {
    QTextCharFormat format;
    QFont font = m_edit->TextCursor().charFormat().font();
    // For example, 12 points gives MulDiv(12, 96, 72) = 16 pixels. FontPropertiesSpecifiedOnly
    // merges only what the font sets.
    font.setPixelSize(MulDiv(size, 96, 72));
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    m_edit->Edit()->mergeCurrentCharFormat(format);
}

void TTextAttributes::Assign(const TPersistent* source) {
    // A font or another attribute set is applied through the four setters; any other source goes
    // to the source's AssignTo.
    if (auto* font = dynamic_cast<const TFont*>(source)) {
        SetName(font->Name());
        SetSize(font->Size());
        SetStyle(font->Style());
        SetColor(font->Color());
        return;
    }
    if (auto* attributes = dynamic_cast<const TTextAttributes*>(source)) {
        SetName(attributes->Name());
        SetSize(attributes->Size());
        SetStyle(attributes->Style());
        SetColor(attributes->Color());
        return;
    }
    TPersistent::Assign(source);
}

TCustomRichEdit::TCustomRichEdit(TComponent* owner)
    : TCustomMemo(owner), m_selAttributes(std::make_unique<TTextAttributes>(this)) {}

TCustomRichEdit::~TCustomRichEdit() = default;

QWidget* TCustomRichEdit::CreateWidget(const TCreateParams&) {
    auto* edit = new QTextEdit();
    // Pasted text arrives as plain text only.
    edit->setAcceptRichText(false);
    QObject::connect(edit, &QTextEdit::textChanged, [this] {
        // The frame-format change made in KeepRoomForALineBelowText also emits textChanged. The
        // flag keeps it from counting as an edit or reaching Change.
        if (m_makingRoomBelowText) return;
        // Replacing the whole text (clearing it) takes the room below it away.
        KeepRoomForALineBelowText();
        m_modified = true;
        Change();
    });
    // Scroll-bar use reaches the window as the scroll message once the text has moved.
    auto report = [this](win::UINT message) {
        return [this, message](int value) {
            // wParam carries SB_THUMBPOSITION in the low word and the new value, cut to 16 bits,
            // in the high word. For example, a value of 300 gives MAKELONG(SB_THUMBPOSITION, 300).
            win::SendMessage(Handle(), message, win::MAKELONG(SB_THUMBPOSITION, static_cast<win::WORD>(value)), 0);
        };
    };
    // The edit takes ownership of each replacement scroll bar.
    edit->setVerticalScrollBar(new TOwnUseScrollBar(Qt::Vertical, report(win::WM_VSCROLL)));
    edit->setHorizontalScrollBar(new TOwnUseScrollBar(Qt::Horizontal, report(win::WM_HSCROLL)));
    return edit;
}

QTextEdit* TCustomRichEdit::Edit() {
    return static_cast<QTextEdit*>(Widget());
}

void TCustomRichEdit::SyncWidget() {
    TCustomMemo::SyncWidget();
    if (!HandleAllocated()) return;
    // The room below the text depends on the font height, so it is recomputed after the default
    // font changes.
    Edit()->document()->setDefaultFont(Font()->ToQFont());
    KeepRoomForALineBelowText();
}

// The platform's rich edit scrolls any line to the top, also near the end of the text;
// the toolkit's editor stops where the end of the text touches the bottom, so a page that
// is no whole number of lines would end the text there with its top line cut. Room for
// one line of the font below the text lets every page begin with a whole line.
void TCustomRichEdit::KeepRoomForALineBelowText() {
    QTextDocument* doc = Edit()->document();
    QTextFrameFormat format = doc->rootFrame()->frameFormat();
    // For example, a document margin of 4 and a font height of 16 give a bottom margin of 20.
    const qreal room = doc->documentMargin() + QFontMetrics(doc->defaultFont()).height();
    // An unchanged margin returns early, which avoids another layout and textChanged round.
    if (format.bottomMargin() == room) return;
    format.setBottomMargin(room);
    m_makingRoomBelowText = true;
    doc->rootFrame()->setFrameFormat(format);
    m_makingRoomBelowText = false;
}

// The first line whose bottom lies below the top of the view: a line that ends exactly
// there is scrolled out, and the one that starts there is the first one seen.
int TCustomRichEdit::FirstVisibleLine() {
    // Lines here are blocks (paragraphs). A document always has at least one block, so the search
    // returns 0 when it is empty.
    QTextDocument* doc = Document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const qreal top = Edit()->verticalScrollBar()->value();
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int middle = (low + high) / 2;
        // For example, with block bottoms 16, 32 and 48 and the view top at 16, block 0 ends at
        // 16, which is not below the top. The result is block 1.
        if (layout->blockBoundingRect(doc->findBlockByNumber(middle)).bottom() > top) high = middle;
        else low = middle + 1;
    }
    return low;
}

void TCustomRichEdit::ReplaceLines(int DeleteFirst, const std::vector<TRichLine>& Append) {
    QTextDocument* doc = Document();
    const bool undo = doc->isUndoRedoEnabled();
    // Undo is turned off for the change and its earlier setting restored afterwards, so the
    // replacement leaves no undo step.
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    if (DeleteFirst > 0) {
        const QTextBlock first = doc->findBlockByNumber(DeleteFirst);
        cursor.setPosition(0);
        // When DeleteFirst reaches past the last block, everything is deleted.
        if (first.isValid()) cursor.setPosition(first.position(), QTextCursor::KeepAnchor);
        else cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    cursor.movePosition(QTextCursor::End);
    for (const TRichLine& line : Append) {
        // An empty last line is the one to fill (as the lines count it, it is not there).
        if (!cursor.block().text().isEmpty()) cursor.insertBlock();
        QTextCharFormat format;
        format.setForeground(ToQColor(line.Color));
        // The line's bytes are taken as UTF-8, or as the ANSI code page when they are not valid
        // UTF-8, and inserted in the line's colour.
        cursor.insertText(QString::fromStdString(win::Utf8FromUtf8OrAnsi(line.Text)), format);
    }
    cursor.endEditBlock();
    doc->setUndoRedoEnabled(undo);
}

void TCustomRichEdit::ScrollLines(int lines) {
    QTextEdit* edit = Edit();
    QTextDocument* doc = edit->document();
    // The target is clamped to existing blocks. For example, first visible 5 and lines -10 give
    // block 0.
    int target = std::clamp(FirstVisibleLine() + lines, 0, std::max(0, doc->blockCount() - 1));
    QRectF box = doc->documentLayout()->blockBoundingRect(doc->findBlockByNumber(target));
    // A value set by code is not reported as scroll-bar use by TOwnUseScrollBar.
    edit->verticalScrollBar()->setValue(static_cast<int>(box.top()));
}

void TCustomRichEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case EM_GETFIRSTVISIBLELINE: message.Result = FirstVisibleLine(); return;
    case EM_LINESCROLL:
        // Only the vertical count in LParam is used.
        ScrollLines(static_cast<int>(message.LParam));
        message.Result = 1;
        return;
    case EM_SETBKGNDCOLOR: {
        QPalette palette = Edit()->palette();
        // A nonzero WParam selects the system window colour; otherwise LParam gives the colour.
        palette.setColor(QPalette::Base, message.WParam ? ToQColor(clWindow) : ToQColor(static_cast<TColor>(message.LParam)));
        Edit()->setPalette(palette);
        return;
    }
    case CM_WANTSPECIALKEY:
        // Return is claimed only while the edit is writable, so it reaches the edit instead of the
        // form.
        message.Result = message.WParam == static_cast<WPARAM>(VK_RETURN) && !m_readOnly;
        return;
    default: TCustomMemo::Dispatch(message); return;
    }
}

// --- TStatusBar -------------------------------------------------------------------

void TStatusPanel::SetText(const std::string& text) {
    // Setting the same text does nothing and causes no repaint.
    if (text == m_text) return;
    m_text = text;
    Changed();
}

void TStatusPanel::SetWidth(int width) {
    m_width = width;
    Changed();
}

void TStatusPanel::SetAlignment(TAlignment value) {
    m_alignment = value;
    Changed();
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
    m_bevel = value;
    Changed();
}

void TStatusPanel::Assign(const TPersistent* source) {
    if (auto* panel = dynamic_cast<const TStatusPanel*>(source)) {
        m_text = panel->m_text;
        m_width = panel->m_width;
        m_alignment = panel->m_alignment;
        m_bevel = panel->m_bevel;
        // All four fields are copied before one Changed, so the bar repaints once.
        Changed();
        return;
    }
    TCollectionItem::Assign(source);
}

TStatusBar::TStatusBar(TComponent* owner)
    : TCustomControl(owner), m_panels(std::make_unique<TCollection>([](TCollection* c) { return new TStatusPanel(c); }, this)) {
    // The bar is painted opaque in full and takes mouse capture, clicks and double clicks.
    m_controlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
    // Any panel change repaints the whole bar.
    m_panels->OnUpdate = [this](TCollectionItem*) { Invalidate(); };
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool value) {
    if (value == m_simplePanel) return;
    m_simplePanel = value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& text) {
    if (text == m_simpleText) return;
    m_simpleText = text;
    Invalidate();
}

void TStatusBar::SetSizeGrip(bool value) {
    m_sizeGrip = value;
    Invalidate();
}

void TStatusBar::Paint() {
    TCanvas* canvas = Canvas();
    TRect client = ClientRect();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(client);
    canvas->Font()->Assign(Font());
    auto drawPanel = [&](TRect r, const std::string& text, TAlignment alignment, TStatusPanelBevel bevel) {
        // BF_ADJUST shrinks the rectangle inside the drawn edge, and the text then keeps one more
        // pixel on each side.
        if (bevel != pbNone) canvas->DrawEdge(r, bevel == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
        InflateRect(r, -1, 0);
        static const unsigned kAlign[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
        // Text is drawn without filling its background, and the brush colour is set back for the
        // next panel.
        canvas->Brush()->SetStyle(bsClear);
        canvas->DrawText(text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | kAlign[alignment]);
        canvas->Brush()->SetColor(Color());
    };
    if (m_simplePanel) {
        drawPanel(Rect(0, 2, client.Right, client.Bottom), m_simpleText, taLeftJustify, pbLowered);
    } else {
        int x = 0;
        for (int i = 0; i < m_panels->Count(); ++i) {
            TStatusPanel* panel = Panel(i);
            // Panels are laid out left to right with a 2-pixel gap, and the last one stretches to
            // the right edge. For example, at width 200 with panels of 50 and 60, the second panel
            // spans 52 to 200.
            int width = i == m_panels->Count() - 1 ? std::max(panel->Width(), client.Right - x) : panel->Width();
            drawPanel(Rect(x, 2, x + width, client.Bottom), panel->Text(), panel->Alignment(), panel->Bevel());
            x += width + 2;
        }
    }
    if (m_sizeGrip) {
        // Three diagonal ridges in the lower-right corner.
        for (int i = 0; i < 3; ++i) {
            // The ridges lie 4 pixels apart. Each is one highlight line followed by two shadow
            // lines, each shifted one pixel.
            int o = 4 * i + 3;
            canvas->Pen()->SetColor(clBtnHighlight);
            canvas->MoveTo(client.Right - o - 1, client.Bottom - 1);
            canvas->LineTo(client.Right, client.Bottom - o - 2);
            canvas->Pen()->SetColor(clBtnShadow);
            canvas->MoveTo(client.Right - o, client.Bottom - 1);
            canvas->LineTo(client.Right, client.Bottom - o - 1);
            canvas->MoveTo(client.Right - o + 1, client.Bottom - 1);
            canvas->LineTo(client.Right, client.Bottom - o);
        }
    }
}

// --- Registration -----------------------------------------------------------------

void RegisterTabControlClasses();  // ComCtrlsTabs.cpp

void RegisterComCtrlsClasses() {
    RegisterTabControlClasses();
    // One list of alignment names serves both columns and panels.
    std::vector<std::string> alignments{"taLeftJustify", "taRightJustify", "taCenter"};
    // Collection items are registered without Creatable, unlike the controls.
    TClassRegistrar<TListColumn>("TListColumn", "TCollectionItem")
        .Enum("Alignment", "TAlignment", alignments, &TListColumn::Alignment, &TListColumn::SetAlignment)
        .String("Caption", &TListColumn::Caption, &TListColumn::SetCaption)
        .Integer("Width", &TListColumn::Width, &TListColumn::SetWidth);
    TClassRegistrar<TListView>("TListView", "TWidgetControl").Creatable()
        .Object("Columns", "TListColumns", &TListView::Columns)
        .Bool("GridLines", &TListView::GridLines, &TListView::SetGridLines)
        .Bool("HideSelection", &TListView::HideSelection, &TListView::SetHideSelection)
        .Bool("MultiSelect", &TListView::MultiSelect, &TListView::SetMultiSelect)
        .Bool("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly)
        .Bool("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect)
        .Bool("ShowColumnHeaders", &TListView::ShowColumnHeaders, &TListView::SetShowColumnHeaders)
        .Component<TCustomImageList>("SmallImages", "TCustomImageList", &TListView::SmallImages,
                                     &TListView::SetSmallImages)
        .Enum("ViewStyle", "TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"}, &TListView::ViewStyle,
              &TListView::SetViewStyle)
        .Event("OnChange", &TListView::OnChange)
        .Event("OnColumnClick", &TListView::OnColumnClick)
        .Event("OnSelectItem", &TListView::OnSelectItem);
    TClassRegistrar<TCustomRichEdit>("TCustomRichEdit", "TCustomMemo")
        .Bool("PlainText", &TCustomRichEdit::PlainText, &TCustomRichEdit::SetPlainText);
    TClassRegistrar<TRichEdit>("TRichEdit", "TCustomRichEdit").Creatable();
    RegisterAnimateClasses();
    TClassRegistrar<TStatusPanel>("TStatusPanel", "TCollectionItem")
        .Enum("Alignment", "TAlignment", alignments, &TStatusPanel::Alignment, &TStatusPanel::SetAlignment)
        .Enum("Bevel", "TStatusPanelBevel", {"pbNone", "pbLowered", "pbRaised"}, &TStatusPanel::Bevel,
              &TStatusPanel::SetBevel)
        .String("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
        .Integer("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth);
    TClassRegistrar<TStatusBar>("TStatusBar", "TCustomControl").Creatable()
        .Object("Panels", "TStatusPanels", &TStatusBar::Panels)
        .Bool("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
        .String("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
        .Bool("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip);
}
