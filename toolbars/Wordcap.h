// TPaintedCaption: dropped on a form, it paints the form's title bar itself: a colour
// gradient from Color to the caption colour, the form's icon and caption buttons, and
// the caption as up to three parts (company, application name, document), each in
// its own colours and font, which together make up the form's Caption.
//
// It hooks the form's window procedure (WM_NCPAINT, WM_NCACTIVATE, WM_SETCURSOR,
// WM_DESTROY and the system changes) and the application's main window, which tells it
// when to hook a recreated form window again. The form owns the component; the
// component owns its three parts and its copy of the system caption font. Its hooks
// are gone when it is, whichever path it took.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/Forms.h"

enum TFontKind { fkCustom, fkSystem, fkSystemI, fkSystemB, fkSystemBI, fkAutoHeight };
enum TGradEnabled { geAlways, geNever, geWhenActive, geSmart };
enum TJustification { jAuto, jLeft, jCenter, jRight };

using TOnDrawCaption = std::function<void(TObject* Sender, TCanvas* Canvas, TRect& R)>;

class TPaintedCaption;

// One part of the caption: its text, colours, font and visibility.
class TCompanyText : public TPersistent {
public:
    explicit TCompanyText(TPaintedCaption* AOwner);
    ~TCompanyText() override;

    std::string Caption() const { return GetCaption(); }
    virtual void SetCaption(const std::string& Value);
    TColor ColorActive() const { return m_colorActive; }
    void SetColorActive(TColor Value);
    TColor ColorInactive() const { return m_colorInactive; }
    void SetColorInactive(TColor Value);
    TFont* Font() const { return m_font.get(); }
    // Copies the font; a custom font unless the height is adjusted automatically.
    void SetFont(const TFont* Value);
    TFontKind FontKind() const { return m_fontKind; }
    void SetFontKind(TFontKind Value);
    // The caption font, plain or with a style; fkAutoHeight fits the own font's height.
    void ApplyFontKind(TFontKind Kind);
    bool Visible() const { return m_visible; }
    void SetVisible(bool Value);

protected:
    virtual std::string GetCaption() const { return m_caption; }
    // Makes a change and composes the form's caption again around the same document.
    void Recompose(const std::function<void()>& Change);
    TPaintedCaption* m_owner;
    std::string m_caption;

private:
    friend class TPaintedCaption;
    TColor m_colorActive = clCaptionText;
    TColor m_colorInactive = clInactiveCaptionText;
    std::unique_ptr<TFont> m_font;
    TFontKind m_fontKind = fkSystem;
    bool m_visible = true;
};

// The application-name part.
class TAppNameText : public TCompanyText {
public:
    using TCompanyText::TCompanyText;
};

// The document part: what is left of the form's caption after the company and the
// application name.
class TCaptionText : public TCompanyText {
public:
    using TCompanyText::TCompanyText;
    // Makes the form's caption carry the new document text.
    void SetCaption(const std::string& Value) override;

protected:
    std::string GetCaption() const override;
};

// Which parts a text area of Available pixels shows, given each part's width (its
// caption's width plus 3) and visibility, in the order company, application name,
// document: when they do not all fit the company part goes, then the application name.
struct TCaptionPartsFit {
    bool Company = false;
    bool AppName = false;
    bool Document = false;
};
TCaptionPartsFit FitCaptionParts(int Available, const int Widths[3], const bool Visible[3]);

// Whether the bar gets its gradient, on a surface of so many bits per pixel.
bool GradientWanted(TGradEnabled Enabled, bool Active, int BitsPerPixel);

// The private message that asks the component (lParam) to hook a recreated form window.
constexpr UINT WM_CAPTIONREHOOK = 18828;

class TPaintedCaption : public TComponent {
public:
    // AOwner must be a form (EInvalidCast otherwise).
    explicit TPaintedCaption(TComponent* AOwner);
    ~TPaintedCaption() override;

    TAppNameText* AppNameText() const { return m_appNameText.get(); }
    TCaptionText* CaptionText() const { return m_captionText.get(); }
    TCompanyText* CompanyText() const { return m_companyText.get(); }
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    TGradEnabled Enabled() const { return m_enabled; }
    void SetEnabled(TGradEnabled Value);
    TJustification Justification() const { return m_justification; }
    void SetJustification(TJustification Value);
    int NumColors() const { return m_numColors; }
    // 1 to 256; less is refused, more stores 256 (with a message at design time).
    void SetNumColors(int Value);
    TForm* Form() const { return m_form; }
    // The system's caption font, as last read.
    TFont* CaptionFont() const { return m_captionFont.get(); }

    // Repaints the frame (SWP_FRAMECHANGED).
    void UpdateCaption();
    // Composes the form's caption from the visible parts.
    void UpdateFormText();
    // Whether the bar shows as active: WM_NCACTIVATE's word once one came.
    bool IsActive() const;
    // Paints the bar on the form's window; returns what it painted (window coordinates),
    // empty when nothing could be.
    TRect PaintTitleBar(bool Active);

    TOnDrawCaption OnDrawCaption;

protected:
    void Loaded() override;

private:
    friend class TCompanyText;
    friend class TCaptionText;
    void Hook();
    void Unhook();
    void RemoveAppHook();
    void FormWndProc(TMessage& Message, const TWndMethod& Next);
    bool AppWndProc(TMessage& Message);
    void GetCaptionFont();
    void AdjustFontHeight(TFont* Font);
    void SetFormText(const std::string& Document);
    void DesignChanged();
    void PaintGradient(TCanvas* Canvas, const TRect& R, TColor From, TColor To);
    TFormBorderStyle BarBorderStyle() const;

    TForm* m_form;
    win::HWND m_formHandle = 0;
    std::unique_ptr<TFont> m_captionFont;
    std::unique_ptr<TCompanyText> m_companyText;
    std::unique_ptr<TAppNameText> m_appNameText;
    std::unique_ptr<TCaptionText> m_captionText;
    TColor m_color = clBlack;
    TGradEnabled m_enabled = geSmart;
    TJustification m_justification = jAuto;
    int m_numColors = 64;
    int m_hookId = 0;
    int m_appHookId = 0;
    bool m_hooked = false;
    bool m_active = true;
    bool m_activeKnown = false;
    bool m_recreating = false;
    bool m_formHadDrawnFrame = false;
};

void RegisterWordcapClasses();
