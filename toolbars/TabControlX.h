// TCustomTabControlX: a tab control that draws its own tabs. The tabs sit on any of
// the four sides, as tabs, buttons or flat buttons; each is painted in one of three
// built-in layouts (caption and image, everything centred, caption only) in colours
// that OnGetTabColor may choose, then handed to OnDrawTab; tool tips name the tab
// under the mouse. The page control (PageControlX.h) builds on it. The image list is
// referred to, not owned; the drawing canvas is the control's own.
#pragma once

#include <functional>
#include <memory>

#include "ui/ComCtrls.h"

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsDefault, tsButtons, tsIE4FlatButtons };
enum TTabJustification { tjLeftText, tjCenterText, tjRightText };
enum TTabIconJustification { ijLeftIcon, ijRightIcon, ijDefault };
enum TTabDrawStyle { tdDefault, tdOwnerDrawFixed };
enum TDefaultDrawingType { ddNone, ddMode1, ddMode2, ddMode3 };

using TDrawTabEvent = std::function<void(TObject* Sender, int TabIndex, const TRect& Rect)>;
using TMeasureTabEvent = std::function<void(TObject* Sender, int TabIndex, int& Height, int& Width)>;
using TGetTabColorEvent = std::function<void(TObject* Sender, int TabIndex, TColor& TabColor, TColor& FontColor)>;

class TCustomTabControlX : public TCustomTabControl {
public:
    explicit TCustomTabControlX(TComponent* Owner);
    ~TCustomTabControlX() override;

    TTabPosition TabPosition() const { return m_tabPosition; }
    // Flat buttons only on top and buttons not at the bottom: other combinations are
    // refused and the property keeps its value.
    virtual void SetTabPosition(TTabPosition Value);
    TTabStyle TabStyle() const { return m_tabStyle; }
    void SetTabStyle(TTabStyle Value);
    TTabJustification TabJustification() const { return m_tabJustification; }
    void SetTabJustification(TTabJustification Value);
    TTabIconJustification TabIconJustification() const { return m_tabIconJustification; }
    void SetTabIconJustification(TTabIconJustification Value);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool Value);
    TTabDrawStyle DrawStyle() const { return m_drawStyle; }
    void SetDrawStyle(TTabDrawStyle Value);
    TDefaultDrawingType DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(TDefaultDrawingType Value);
    // The tab background; a change makes the window anew.
    void SetColor(TColor Value);
    TCustomImageList* Images() const { return m_images; }
    void SetImages(TCustomImageList* Value);
    // Bound to the device context only while a tab is drawn.
    TCanvas* Canvas() const { return m_canvas.get(); }

    TDrawTabEvent OnDrawTab;
    TMeasureTabEvent OnMeasureTab;
    TGetTabColorEvent OnGetTabColor;

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The tab-drawing step: the background, the built-in layout, then OnDrawTab.
    virtual void DrawTab(int TabIndex, const TRect& Rect);
    // Gives the tabs their images after the image list changed or the window was made.
    virtual void UpdateTabImages();
    // The canvas's brush and font for a tab once its colours are known.
    virtual void PrepareTabCanvas(int TabIndex, TColor TabColor);
    // The font a tab is measured in.
    virtual const TFont* TabMeasureFont(int TabIndex);
    // The tool tip over a tab (-1: over no tab).
    virtual std::string TabHint(int TabIndex);
    // Whether a tab's caption is drawn as enabled (the caption-only layout embosses others).
    virtual bool TabEnabled(int TabIndex);
    // A user's change of tab: about to happen (allowed), and done.
    virtual void SelectionChanging() {}
    virtual void SelectionChanged();
    // One tab's image; nothing is sent when the tab already shows it.
    void SetTabImage(int TabIndex, int ImageIndex);
    int TabImage(int TabIndex);

private:
    void CNDrawItem(TMessage& Message);
    void CNMeasureItem(TMessage& Message);
    void WMNotify(TMessage& Message);
    void CNNotify(TMessage& Message);
    void ImageListChange(TObject* Sender);
    void DrawLayout(int TabIndex, const TRect& Rect, bool Selected);
    void DrawRotated(int X, int Y, const std::string& Text);

    TTabPosition m_tabPosition = tpTop;
    TTabStyle m_tabStyle = tsDefault;
    TTabJustification m_tabJustification = tjLeftText;
    TTabIconJustification m_tabIconJustification = ijLeftIcon;
    bool m_multiSelect = false;
    TTabDrawStyle m_drawStyle = tdOwnerDrawFixed;
    TDefaultDrawingType m_defaultDrawing = ddMode1;
    TCustomImageList* m_images = nullptr;
    std::unique_ptr<TCanvas> m_canvas;
    std::unique_ptr<TChangeLink> m_imageChangeLink;
};

// The plain tab control: a strip of tabs with no pages.
class TTabControlX : public TCustomTabControlX {
public:
    using TCustomTabControlX::TCustomTabControlX;
};

void RegisterTabControlXClasses();
