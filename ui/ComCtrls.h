// The common controls: the list view (report style with columns, items with sub-items,
// grid lines, row select), the rich edit (lines, coloured selections, scrolling and the
// line messages), the status bar (panels, or one simple text), the tab control and the
// animation control.
#pragma once

#include <memory>

#include "ui/ImgList.h"
#include "ui/StdCtrls.h"
#include "ui/TabStrip.h"

class QTreeWidget;
class QTreeWidgetItem;
class QTextEdit;
class TListView;
class TItemStrings;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListColumn : public TCollectionItem {
public:
    explicit TListColumn(TCollection* collection) : TCollectionItem(collection) {}
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    int Width() const { return m_width; }
    void SetWidth(int width);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    void Assign(const TPersistent* source) override;

private:
    friend class TListView;  // follows the widths the user gives the header
    std::string m_caption;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
};

class TListColumns : public TCollection {
public:
    explicit TListColumns(TListView* owner);
    TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
    TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
    TListView* Owner() const { return m_view; }

private:
    TListView* m_view;
};

class TListItems;

// One row of the list; the list owns it. SubItems are the texts of the columns after
// the first.
class TListItem : public TPersistent {
public:
    explicit TListItem(TListItems* owner);
    ~TListItem() override;
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TStrings* SubItems() const;
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    void* Data() const { return m_data; }
    void SetData(void* data) { m_data = data; }
    bool Selected() const;
    void SetSelected(bool value);
    int Index() const;
    TListView* ListView() const;
    void Delete();

private:
    friend class TListItems;
    friend class TListView;
    TListItems* m_owner;
    QTreeWidgetItem* m_item;
    std::unique_ptr<TItemStrings> m_subItems;
    int m_subCount = 0;
    int m_imageIndex = -1;
    void* m_data = nullptr;
};

class TListItems : public TPersistent {
public:
    explicit TListItems(TListView* owner) : m_view(owner) {}
    ~TListItems() override;
    int Count() const { return static_cast<int>(m_items.size()); }
    TListItem* Item(int index) const;
    TListItem* Add();
    TListItem* Insert(int index);
    void Delete(int index);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    int IndexOf(const TListItem* item) const;
    TListView* Owner() const { return m_view; }

private:
    friend class TListItem;
    friend class TListView;
    TListView* m_view;
    std::vector<TListItem*> m_items;  // owned
};

using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;

class TListView : public TWidgetControl {
public:
    explicit TListView(TComponent* owner);
    ~TListView() override;
    TListColumns* Columns() const { return m_columns.get(); }
    TListItems* Items() const { return m_items.get(); }
    TViewStyle ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(TViewStyle style);
    bool GridLines() const { return m_gridLines; }
    void SetGridLines(bool value);
    bool RowSelect() const { return m_rowSelect; }
    void SetRowSelect(bool value);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool value);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value) { m_hideSelection = value; }
    bool ShowColumnHeaders() const { return m_showColumnHeaders; }
    void SetShowColumnHeaders(bool value);
    TCustomImageList* SmallImages() const { return m_smallImages; }
    void SetSmallImages(TCustomImageList* images);
    TListItem* Selected() const;
    void SetSelected(TListItem* item);
    TListItem* ItemFocused() const;
    int SelCount() const;

    TLVSelectItemEvent OnSelectItem;
    TLVColumnClickEvent OnColumnClick;
    TNotifyEvent OnChange;

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    friend class TListColumns;
    QTreeWidget* Tree() const;
    void UpdateColumns();
    void UpdateImage(TListItem* item);
    TListItem* FromTreeItem(QTreeWidgetItem* item) const;
    std::unique_ptr<TListColumns> m_columns;
    std::unique_ptr<TListItems> m_items;
    TViewStyle m_viewStyle = vsIcon;
    bool m_gridLines = false, m_rowSelect = false, m_multiSelect = false, m_readOnly = false;
    bool m_hideSelection = true, m_showColumnHeaders = true;
    TCustomImageList* m_smallImages = nullptr;
    std::unique_ptr<TChangeLink> m_imageLink;
};

// The text attributes of a rich edit's selection (what new text typed there gets).
class TTextAttributes : public TPersistent {
public:
    explicit TTextAttributes(class TCustomRichEdit* edit) : m_edit(edit) {}
    TColor Color() const;
    void SetColor(TColor color);
    TFontStyles Style() const;
    void SetStyle(TFontStyles style);
    std::string Name() const;
    void SetName(const std::string& name);
    int Size() const;
    void SetSize(int size);
    void Assign(const TPersistent* source) override;

private:
    TCustomRichEdit* m_edit;
};

// A line of text in its colour, for a rich edit's lines changed in bulk. Lines that carry
// what network peers sent (a log) show it as sent: the text is taken as UTF-8 when it is
// well-formed UTF-8, else as code page 1252.
struct TRichLine {
    std::string Text;
    TColor Color;
};

class TCustomRichEdit : public TCustomMemo {
public:
    explicit TCustomRichEdit(TComponent* owner);
    ~TCustomRichEdit() override;
    TTextAttributes* SelAttributes() const { return m_selAttributes.get(); }
    bool PlainText() const { return m_plainText; }
    void SetPlainText(bool value) { m_plainText = value; }
    // The first line shown at the top (EM_GETFIRSTVISIBLELINE).
    int FirstVisibleLine();
    // Removes the first DeleteFirst lines (all of them, at most) and adds Append at the
    // end, each line in its colour, as one edit that the program's undo never sees: the
    // text is laid out once for the whole change, not once a line.
    void ReplaceLines(int DeleteFirst, const std::vector<TRichLine>& Append);

protected:
    QWidget* CreateWidget(const TCreateParams& params) override;
    void Dispatch(TMessage& message) override;
    void SyncWidget() override;

private:
    friend class TTextAttributes;
    QTextEdit* Edit();
    void KeepRoomForALineBelowText();
    void ScrollLines(int lines);
    std::unique_ptr<TTextAttributes> m_selAttributes;
    bool m_plainText = false;
    bool m_makingRoomBelowText = false;  // a change of layout, not of the text
};

class TRichEdit : public TCustomRichEdit {
public:
    using TCustomRichEdit::TCustomRichEdit;
};

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TCollectionItem {
public:
    explicit TStatusPanel(TCollection* collection) : TCollectionItem(collection) {}
    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);
    int Width() const { return m_width; }
    void SetWidth(int width);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    TStatusPanelBevel Bevel() const { return m_bevel; }
    void SetBevel(TStatusPanelBevel value);
    void Assign(const TPersistent* source) override;

private:
    std::string m_text;
    int m_width = 50;
    TAlignment m_alignment = taLeftJustify;
    TStatusPanelBevel m_bevel = pbLowered;
};

class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent* owner);
    ~TStatusBar() override;
    TCollection* Panels() const { return m_panels.get(); }
    TStatusPanel* Panel(int index) const { return static_cast<TStatusPanel*>(m_panels->Items(index)); }
    bool SimplePanel() const { return m_simplePanel; }
    void SetSimplePanel(bool value);
    const std::string& SimpleText() const { return m_simpleText; }
    void SetSimpleText(const std::string& text);
    bool SizeGrip() const { return m_sizeGrip; }
    void SetSizeGrip(bool value);

protected:
    void Paint() override;

private:
    std::unique_ptr<TCollection> m_panels;
    bool m_simplePanel = false, m_sizeGrip = true;
    std::string m_simpleText;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
class TTabStrings;

// The class library's tab control, on the platform's tab control written here (its
// layout is TabStrip.h): a strip of tabs on any side, in one or several rows, as tabs
// or buttons, drawn by itself or by its owner, round a display area where the
// control's children go. The platform's part (the items, the selection, painting,
// the mouse, the keys and tool tips) answers the TCM_ messages in DefaultHandler and
// reports as the platform does: CN_NOTIFY with TCN_SELCHANGING and TCN_SELCHANGE,
// CN_DRAWITEM for owner-drawn tabs, WM_NOTIFY with TTN_NEEDTEXT from its tool tip.
// Tabs holds the captions with an object per tab.
class TCustomTabControl : public TWinControl {
public:
    explicit TCustomTabControl(TComponent* owner);
    ~TCustomTabControl() override;

    TStrings* Tabs() const;
    void SetTabs(const TStrings* tabs);
    int TabIndex();
    void SetTabIndex(int index);
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool value);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool value);
    bool ScrollOpposite() const { return m_scrollOpposite; }
    void SetScrollOpposite(bool value);
    int TabHeight() const { return m_tabHeight; }
    void SetTabHeight(int value);
    int TabWidth() const { return m_tabWidth; }
    void SetTabWidth(int value);
    // Where the children go (TCM_ADJUSTRECT of the client).
    TRect DisplayRect();
    int RowCount();
    // The tab at a client point, or -1.
    int IndexOfTabAt(int x, int y);
    bool CanFocus() const override;

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

protected:
    // The may-change check (OnChanging) and the selection-changed step (OnChange).
    virtual bool CanChange();
    virtual void Change();
    void CreateParams(TCreateParams& params) override;
    QWidget* CreateWidget(const TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void AlignControls(TControl* control, TRect& rect) override;
    void PaintWindow(TCanvas* canvas) override;
    void Dispatch(TMessage& message) override;
    void DefaultHandler(TMessage& message) override;
    void FontChanged() override;

private:
    friend class TTabStrings;
    friend class TTabStripWidget;
    struct Item {
        std::string text;
        int image = -1;
        LPARAM param = 0;
        win::DWORD state = 0;
    };
    // The platform's part.
    bool TabMessage(TMessage& message);
    const TTabLayout& Layout();
    win::DWORD StripStyle();
    void TabsChanged();
    int HitTest(const TPoint& p);
    void SelectByUser(int index);
    LRESULT Notify(int code);
    void ShowToolTip(const TPoint& p, const TPoint& global);
    win::HWND ToolTipWindow();
    void PaintTab(TCanvas* canvas, int index, bool selected);
    void PaintTabEdges(TCanvas* canvas, const TRect& r, bool selected);
    void PaintTabContent(TCanvas* canvas, int index, const TRect& r);
    void PaintTabFocus(TCanvas* canvas, const TRect& inner);
    void PaintScrollArrows(TCanvas* canvas);

    std::unique_ptr<TTabStrings> m_tabs;
    std::vector<Item> m_items;
    int m_curSel = -1;
    int m_hot = -1;
    int m_firstVisible = 0;
    int m_itemWidth = 0, m_itemHeight = 0;  // TCM_SETITEMSIZE; 0 = measured
    TCustomImageList* m_stripImages = nullptr;
    win::HWND m_toolTip = 0;
    TTabLayout m_layout;
    bool m_layoutValid = false;
    win::DWORD m_layoutStyle = 0;
    TRect m_layoutClient;
    bool m_multiLine = false, m_hotTrack = false, m_scrollOpposite = false;
    int m_tabHeight = 0, m_tabWidth = 0;
};

class TTimer;

// The platform's animation control: plays the pictures of an AVI clip without sound
// (uncompressed or run-length coded bitmaps, the clips the platform's control takes),
// frame after frame on a timer at the clip's own rate, over its Color. Frames are
// numbered from 1, as the properties count them.
class TAnimate : public TCustomControl {
public:
    explicit TAnimate(TComponent* owner);
    ~TAnimate() override;

    // Opens the clip and shows its first frame; a file that cannot be read or holds no
    // such clip raises EInvalidOperation "Cannot open AVI" and leaves no clip open. An
    // empty name closes the clip.
    const std::string& FileName() const { return m_fileName; }
    void SetFileName(const std::string& name);
    bool Open() const { return !m_frames.empty(); }
    // Playing from StartFrame to StopFrame (0: the last frame), Repetitions times (0: for
    // ever); without a clip it stays off.
    bool Active() const { return m_active; }
    void SetActive(bool value);
    int StartFrame() const { return m_startFrame; }
    void SetStartFrame(int value) { m_startFrame = value; }
    int StopFrame() const { return m_stopFrame; }
    void SetStopFrame(int value) { m_stopFrame = value; }
    int Repetitions() const { return m_repetitions; }
    void SetRepetitions(int value) { m_repetitions = value; }
    // The frame in the middle of the control rather than at its top left.
    bool Center() const { return m_center; }
    void SetCenter(bool value);
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    int FrameWidth() const;
    int FrameHeight() const;
    // The frame shown, 0 without a clip.
    int CurrentFrame() const { return m_frame; }

    // Plays frames fromFrame to toFrame count times (0: for ever); frames outside the
    // clip raise EInvalidOperation "Frame out of range".
    void Play(int fromFrame, int toFrame, int count);
    void Stop();
    // Stops and shows frame.
    void Seek(int frame);

    TNotifyEvent OnStart;
    TNotifyEvent OnStop;

protected:
    void Paint() override;
    void Loaded() override;

private:
    void Tick(TObject* sender);
    void CheckFrame(int frame) const;
    std::string m_fileName;
    std::vector<std::unique_ptr<TBitmap>> m_frames;
    std::unique_ptr<TTimer> m_timer;
    bool m_active = false;
    bool m_center = true;
    int m_startFrame = 1;
    int m_stopFrame = 0;
    int m_repetitions = 0;
    int m_frame = 0;
    int m_playFrom = 0, m_playTo = 0, m_playsLeft = 0;
};

void RegisterComCtrlsClasses();
// The animation control's part of RegisterComCtrlsClasses.
void RegisterAnimateClasses();
