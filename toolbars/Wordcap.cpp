/*
 * Paints a form's title bar itself: an optional colour gradient, the form's icon, the caption
 * buttons, and a caption made of three parts (company, application name and document), each in its
 * own font and colours. TPaintedCaption hooks the form's window procedure so it can repaint the
 * bar on frame painting and activation. It also hooks the application's main window so that, after
 * the form's window is recreated, a posted WM_CAPTIONREHOOK attaches it to the new window.
 * SetFormText composes the form's real caption from the visible parts, and
 * TCaptionText::GetCaption recovers the document part by stripping the others off. Painting
 * happens in a memory bitmap copied to the bar in one blit, and FitCaptionParts decides which
 * parts fit.
 */
#include "toolbars/Wordcap.h"

#include "ui/Dialogs.h"
#include "ui/TypInfo.h"

namespace {

constexpr UINT WM_WININICHANGE = 0x001A;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
// Memory bitmaps here always hold 32 bits a pixel.
constexpr int kBitmapBitsPerPixel = 32;
// Room before each part's text.
constexpr int kPartGap = 3;

bool Has(TBorderIcons icons, TBorderIcon icon) {
    // Border icons form a bit set indexed by enum value, so each icon tests its own bit.
    return (icons & (1u << icon)) != 0;
}

}  // namespace

TCaptionPartsFit FitCaptionParts(int Available, const int Widths[3], const bool Visible[3]) {
    // A hidden part counts as width 0.
    auto width = [&](int i) { return Visible[i] ? Widths[i] : 0; };
    TCaptionPartsFit fit;
    fit.Document = Visible[2];
    fit.AppName = Visible[1];
    // The document is kept whenever it is visible; painting cuts a long one with an ellipsis. The
    // company is kept only when all three visible widths sum to less than Available. The
    // application name goes only when the company has gone and name plus document still fill
    // Available. With widths 50, 40 and 30: at 100 the company goes and the name stays; at 60 both
    // go.
    fit.Company = Visible[0] && width(0) + width(1) + width(2) < Available;
    if (!fit.Company && width(1) + width(2) >= Available) fit.AppName = false;
    return fit;
}

bool GradientWanted(TGradEnabled Enabled, bool Active, int BitsPerPixel) {
    switch (Enabled) {
    case geAlways: return true;
    case geNever: return false;
    case geWhenActive: return Active;
    // An inactive bar needs more colour depth than an active one. PaintTitleBar passes 32, so
    // geSmart always gives a gradient there. Any value outside the enum gives none.
    case geSmart: return Active ? BitsPerPixel > 7 : BitsPerPixel > 8;
    }
    return false;
}

// --- The parts ----------------------------------------------------------------------

TCompanyText::TCompanyText(TPaintedCaption* AOwner) : m_owner(AOwner), m_font(std::make_unique<TFont>()) {
    // The part starts with a copy of the owner's caption font, so the owner must load that font
    // before creating the parts.
    m_font->Assign(AOwner->CaptionFont());
}

TCompanyText::~TCompanyText() = default;

void TCompanyText::SetCaption(const std::string& Value) {
    if (Value == m_caption) return;
    Recompose([&] { m_caption = Value; });
}

void TCompanyText::SetVisible(bool Value) {
    if (Value == m_visible) return;
    Recompose([&] { m_visible = Value; });
}

void TCompanyText::Recompose(const std::function<void()>& Change) {
    // The document text as it stands, before the change hides it differently.
    const std::string document = m_owner->CaptionText()->Caption();
    Change();
    m_owner->SetFormText(document);
    m_owner->DesignChanged();
}

void TCompanyText::SetColorActive(TColor Value) {
    // These colours are used only when painting. DesignChanged refreshes the bar at design time;
    // at run time the change shows at the next repaint.
    m_colorActive = Value;
    m_owner->DesignChanged();
}

void TCompanyText::SetColorInactive(TColor Value) {
    m_colorInactive = Value;
    m_owner->DesignChanged();
}

void TCompanyText::SetFont(const TFont* Value) {
    m_font->Assign(Value);
    // An auto-height font is rescaled to match the caption font. Any other kind becomes custom, so
    // a later system-font change leaves this font alone.
    if (m_fontKind == fkAutoHeight) m_owner->AdjustFontHeight(m_font.get());
    else m_fontKind = fkCustom;
    m_owner->DesignChanged();
}

void TCompanyText::SetFontKind(TFontKind Value) {
    ApplyFontKind(Value);
    m_owner->DesignChanged();
}

void TCompanyText::ApplyFontKind(TFontKind Kind) {
    // The system kinds start again from the owner's caption font and add their styles.
    // ApplyFontKind is called again after system setting changes, so those fonts follow the
    // system. Custom keeps the font as it is.
    m_fontKind = Kind;
    const TFontStyles bold = 1u << fsBold, italic = 1u << fsItalic;
    switch (Kind) {
    case fkSystem: m_font->Assign(m_owner->CaptionFont()); break;
    case fkSystemI:
    case fkSystemB:
    case fkSystemBI: {
        m_font->Assign(m_owner->CaptionFont());
        TFontStyles extra = Kind == fkSystemI ? italic : Kind == fkSystemB ? bold : bold | italic;
        m_font->SetStyle(m_font->Style() | extra);
        break;
    }
    case fkAutoHeight: m_owner->AdjustFontHeight(m_font.get()); break;
    case fkCustom: break;
    }
}

void TCaptionText::SetCaption(const std::string& Value) {
    // The comparison is with the document text recovered from the form's caption, not the stored
    // field. The form caption is then rebuilt around the new text.
    if (Value == GetCaption()) return;
    m_caption = Value;
    m_owner->SetFormText(Value);
    m_owner->DesignChanged();
}

std::string TCaptionText::GetCaption() const {
    TForm* form = m_owner->Form();
    // Without a form, the document text is empty.
    if (!form) return std::string();
    std::string text = form->Caption();
    // Everything up to the part's text goes, then one space after it.
    for (const TCompanyText* part : {static_cast<const TCompanyText*>(m_owner->CompanyText()),
                                     static_cast<const TCompanyText*>(m_owner->AppNameText())}) {
        const std::string shown = part->Caption();
        if (!part->Visible() || shown.empty()) continue;
        // Only the first occurrence is used, and a part that is not found leaves the text as it
        // is. With the caption "Co App - doc", company "Co" and application "App -", the first
        // pass leaves "App - doc" and the second leaves "doc".
        std::size_t at = text.find(shown);
        if (at == std::string::npos) continue;
        text.erase(0, at + shown.size());
        if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    }
    return text;
}

// --- TPaintedCaption ----------------------------------------------------------------

TPaintedCaption::TPaintedCaption(TComponent* AOwner)
    : TComponent(AOwner), m_form(dynamic_cast<TForm*>(AOwner)), m_captionFont(std::make_unique<TFont>()) {
    // The owner must be a form, or the constructor throws before changing anything.
    if (!m_form) throw EInvalidCast("Invalid class typecast");
    // The title bar is the layer's to draw: the window system's would cover it.
    m_formHadDrawnFrame = m_form->DrawnFrame();
    m_form->SetDrawnFrame(true);
    // The handle is recorded so that Loaded can tell whether streaming recreated the window.
    m_formHandle = m_form->Handle();
    // The caption font is loaded before the parts are made, because their constructors copy it.
    GetCaptionFont();
    m_companyText = std::make_unique<TCompanyText>(this);
    m_appNameText = std::make_unique<TAppNameText>(this);
    m_captionText = std::make_unique<TCaptionText>(this);
    Hook();
    if (IsDesigning() && !m_form->IsLoading()) {
        // Sample texts, so that the effect shows at once.
        m_companyText->m_caption = "Kestrilon";
        m_appNameText->m_caption = "Program -";
        m_captionText->m_caption = m_form->Caption();
        SetFormText(m_captionText->m_caption);
        m_captionText->ApplyFontKind(fkSystem);
        m_appNameText->ApplyFontKind(fkSystemB);
        m_companyText->ApplyFontKind(fkSystemBI);
        PaintTitleBar(IsActive());
    }
}

TPaintedCaption::~TPaintedCaption() {
    Unhook();
    // Hooked or waiting for its window to come back, the application must forget it.
    RemoveAppHook();
    // When the form itself is going, there is nothing to restore.
    if (m_form->IsDestroying()) return;
    // The form keeps only the document text and regains its previous frame drawing. Its frame is
    // then redrawn without this layer.
    m_form->SetCaption(m_captionText->Caption());
    m_form->SetDrawnFrame(m_formHadDrawnFrame);
    m_form->FrameChanged();
}

void TPaintedCaption::Loaded() {
    TComponent::Loaded();
    // Streaming can recreate the form's window, so the hooks move to the new handle.
    if (m_form->Handle() != m_formHandle) {
        Unhook();
        Hook();
    }
}

void TPaintedCaption::Hook() {
    m_formHandle = m_form->Handle();
    m_hookId = m_form->AddMessageHook([this](TMessage& Message, const TWndMethod& Next) { FormWndProc(Message, Next); });
    // The application hook is installed once. During a recreation, Unhook left it in place so the
    // rehook message can arrive, and this call ends the recreation state.
    if (!m_recreating && !m_appHookId)
        m_appHookId = Application->HookMainWindow([this](TMessage& Message) { return AppWndProc(Message); });
    m_recreating = false;
    m_hooked = true;
}

void TPaintedCaption::Unhook() {
    // m_hooked makes a second call do nothing. During a recreation the application hook stays, so
    // AppWndProc still sees the posted rehook message.
    if (!m_hooked) return;
    if (!m_recreating) RemoveAppHook();
    // A form on its way out has taken its hooks along.
    if (!m_form->IsDestroying()) m_form->RemoveMessageHook(m_hookId);
    m_hookId = 0;
    m_hooked = false;
}

void TPaintedCaption::RemoveAppHook() {
    if (!m_appHookId) return;
    // At shutdown the application object may already be gone, in which case only the id is
    // cleared.
    if (Application) Application->UnhookMainWindow(m_appHookId);
    m_appHookId = 0;
}

void TPaintedCaption::FormWndProc(TMessage& Message, const TWndMethod& Next) {
    switch (Message.Msg) {
    case win::WM_NCPAINT: {
        // An empty rectangle means nothing was painted, and the frame is painted normally. A
        // WParam of 1 means the whole frame, so only a real region is copied before the bar is
        // added to the excluded area.
        TRect painted = PaintTitleBar(IsActive());
        if (IsRectEmpty(painted)) {
            Next(Message);
            return;
        }
        // The frame's own painting leaves the bar alone.
        NCPAINTREGION region;
        if (Message.WParam != 1 && Message.WParam)
            region = *reinterpret_cast<const NCPAINTREGION*>(Message.WParam);
        region.Excluded.push_back(painted);
        TMessage narrowed{Message.Msg, reinterpret_cast<WPARAM>(&region), Message.LParam, 0};
        Next(narrowed);
        Message.Result = narrowed.Result;
        return;
    }
    case win::WM_NCACTIVATE:
        // The recorded state makes IsActive follow this message, not the form's own flag. Only MDI
        // children pass the message on. The forced repaint happens now, and a result of 1 lets the
        // activation change go ahead.
        m_active = Message.WParam != 0;
        m_activeKnown = true;
        if (m_form->FormStyle() == fsMDIChild) Next(Message);
        m_form->Invalidate();
        m_form->Update();
        Message.Result = 1;
        return;
    case win::WM_SETCURSOR: {
        // The hit-test code is the low word of LParam, read as signed so negative codes keep their
        // sign. When no sizing cursor applies, the message takes the default path below.
        const int hit = static_cast<short>(win::LOWORD(static_cast<std::uintptr_t>(Message.LParam)));
        const TCursor cursor = FrameSizingCursor(hit);
        if (cursor == crDefault) break;
        SetWindowCursor(m_form, cursor);
        Message.Result = 1;
        return;
    }
    case win::WM_DESTROY:
        // When this component is the one being destroyed, nothing is re-hooked. Otherwise the
        // form's window is being recreated: the message is posted to the application window
        // carrying this object, and AppWndProc hooks the new window when the message arrives.
        if (IsDestroying()) break;
        // The form's window goes and comes back: hook the new one once it is there.
        m_recreating = true;
        Unhook();
        win::PostMessage(Application->Handle(), WM_CAPTIONREHOOK, 0, reinterpret_cast<LPARAM>(this));
        break;
    default: break;
    }
    Next(Message);
    switch (Message.Msg) {
    // These steps run after the default handling. A new icon repaints the bar. A system settings
    // change reloads the caption font, reapplies each part's font kind and redraws the frame.
    case win::WM_SETICON: PaintTitleBar(IsActive()); break;
    case win::WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
    case WM_DISPLAYCHANGE:
        GetCaptionFont();
        m_appNameText->ApplyFontKind(m_appNameText->FontKind());
        m_captionText->ApplyFontKind(m_captionText->FontKind());
        m_companyText->ApplyFontKind(m_companyText->FontKind());
        UpdateCaption();
        break;
    default: break;
    }
}

bool TPaintedCaption::AppWndProc(TMessage& Message) {
    // The message must carry this object and arrive while unhooked, so a repeated or foreign
    // message is ignored. False lets the application go on processing the message.
    if (Message.Msg == WM_CAPTIONREHOOK && Message.LParam == reinterpret_cast<LPARAM>(this) && !m_hooked) {
        Hook();
        if (m_form->Active()) m_active = true;
        UpdateCaption();
    }
    return false;
}

bool TPaintedCaption::IsActive() const {
    return m_activeKnown ? m_active : m_form->Active();
}

void TPaintedCaption::GetCaptionFont() {
    // The stock system font, unless the window system names its caption font.
    m_captionFont->SetName("System");
    // These values remain only when the non-client metrics cannot be read.
    m_captionFont->SetHeight(16);
    m_captionFont->SetStyle(0);
    NONCLIENTMETRICS metrics;
    if (GetNonClientMetrics(metrics)) m_captionFont->AssignLogFont(metrics.lfCaptionFont);
}

void TPaintedCaption::AdjustFontHeight(TFont* Font) {
    TBitmap bitmap;
    // The small bitmap exists only to provide a canvas for reading text metrics.
    bitmap.SetSize(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->Assign(Font);
    TTextMetric own = canvas->TextMetrics();
    canvas->Font()->Assign(m_captionFont.get());
    const TTextMetric caption = canvas->TextMetrics();
    // The height changes by the difference between the two character heights (cell height less
    // internal leading). With Height -12, an own cell of 15 with leading 3, and a caption cell of
    // 19 with leading 3, the new height is -12 + 12 - 16 = -16.
    Font->SetHeight(own.tmHeight + Font->Height() + caption.tmInternalLeading - own.tmInternalLeading - caption.tmHeight);
    canvas->Font()->Assign(Font);
    own = canvas->TextMetrics();
    // After the rescale, the metrics are read again, and the same correction is applied once more
    // only if the font's characters still exceed the caption's.
    if (caption.tmHeight - caption.tmInternalLeading < own.tmHeight - own.tmInternalLeading)
        Font->SetHeight((own.tmHeight - own.tmInternalLeading) + Font->Height() + caption.tmInternalLeading -
                        caption.tmHeight);
}

void TPaintedCaption::DesignChanged() {
    // At run time, property changes wait for the next frame paint.
    if (IsDesigning()) UpdateCaption();
}

void TPaintedCaption::UpdateCaption() {
    // Redrawing the frame leads to WM_NCPAINT, and from there to PaintTitleBar.
    m_form->FrameChanged();
}

void TPaintedCaption::UpdateFormText() {
    SetFormText(m_captionText->Caption());
}

void TPaintedCaption::SetFormText(const std::string& Document) {
    // Locking the window hides the caption's redraw while it changes. Unlocking with 0 releases
    // the lock.
    win::LockWindowUpdate(m_form->Handle());
    std::string text;
    const TCompanyText& company = *m_companyText;
    const TCompanyText& appName = *m_appNameText;
    // A space follows a non-empty part only when a later part is visible. Company "Co",
    // application "App -" and document "doc" give "Co App - doc", which is the form GetCaption
    // strips again.
    if (company.Visible()) {
        text += company.Caption();
        if (!company.Caption().empty() && (appName.Visible() || m_captionText->Visible())) text += ' ';
    }
    if (appName.Visible()) {
        text += appName.Caption();
        if (!appName.Caption().empty() && m_captionText->Visible()) text += ' ';
    }
    if (m_captionText->Visible()) text += Document;
    m_form->SetCaption(text);
    win::LockWindowUpdate(0);
}

void TPaintedCaption::SetColor(TColor Value) {
    if (Value == m_color) return;
    m_color = Value;
    DesignChanged();
}

void TPaintedCaption::SetEnabled(TGradEnabled Value) {
    if (Value == m_enabled) return;
    m_enabled = Value;
    DesignChanged();
}

void TPaintedCaption::SetJustification(TJustification Value) {
    if (Value == m_justification) return;
    m_justification = Value;
    DesignChanged();
}

void TPaintedCaption::SetNumColors(int Value) {
    // Zero or less is refused and the old value stays. Anything above 256 is cut to 256, so 300
    // becomes 256. The messages appear only in the designer.
    if (Value <= 0) {
        if (IsDesigning()) MessageDlg("The number of colors must be at least 1", mtError, 1u << mbOK);
        return;
    }
    if (Value > 256) {
        if (IsDesigning()) MessageDlg("The highest number of gradient colors possible is 256", mtError, 1u << mbOK);
        Value = 256;
    }
    if (Value == m_numColors) return;
    m_numColors = Value;
    DesignChanged();
}

// --- Painting -----------------------------------------------------------------------

TFormBorderStyle TPaintedCaption::BarBorderStyle() const {
    // The designer always draws a sizeable bar.
    return IsDesigning() ? bsSizeable : m_form->BorderStyle();
}

void TPaintedCaption::PaintGradient(TCanvas* Canvas, const TRect& R, TColor From, TColor To) {
    // Each of the n bands runs from Left + i*w/n to Left + (i+1)*w/n, so the bands tile the
    // rectangle without gaps. Each colour channel moves i/(n-1) of the way. With n 3, red going
    // from 200 to 0, and width 90, the bands cover 0-30, 30-60 and 60-90 at 200, 100 and 0.
    const int n = m_numColors, width = R.Width();
    for (int i = 0; i < n; ++i) {
        // One step holds the start colour alone (and asks for no division by n - 1).
        TColor color = From;
        if (n > 1)
            color = RGB(GetRValue(From) + MulDiv(i, GetRValue(To) - GetRValue(From), n - 1),
                        GetGValue(From) + MulDiv(i, GetGValue(To) - GetGValue(From), n - 1),
                        GetBValue(From) + MulDiv(i, GetBValue(To) - GetBValue(From), n - 1));
        Canvas->Brush()->SetColor(color);
        Canvas->FillRect(Rect(R.Left + MulDiv(i, width, n), R.Top, R.Left + MulDiv(i + 1, width, n), R.Bottom));
    }
}

TRect TPaintedCaption::PaintTitleBar(bool Active) {
    const bool designing = IsDesigning();
    // An empty result means nothing was painted: no border at run time, no window handle, an empty
    // bar, or a bitmap that could not be made. WM_NCPAINT then leaves the frame to default
    // painting.
    if (m_form->BorderStyle() == bsNone && !designing) return TRect{};
    const TFormBorderStyle style = BarBorderStyle();
    const TRect bar = FormCaptionArea(m_form->Width(), m_form->Height(), style, m_form->WindowState() == wsMinimized);
    TWindowCanvas dc(m_form);
    TBitmap bitmap;
    if (!dc.HandleAllocated() || IsRectEmpty(bar)) return TRect{};
    // The bitmap reaches the bar's right and bottom edges, so window coordinates can be used in it
    // unchanged.
    bitmap.SetSize(bar.Right, bar.Bottom);
    if (bitmap.Empty()) return TRect{};
    TCanvas* memory = bitmap.Canvas();
    const TCaptionButtons buttons =
        designing ? (cbClose | cbMinimize | cbMaximize) : FormCaptionButtons(style, m_form->BorderIcons());
    const int buttonWidth = FormCaptionButtonWidth(style);
    TRect text = FormCaptionTextArea(bar, buttons, buttonWidth);

    // The whole bar gets the solid caption colour. The gradient covers only the text area, running
    // from Color to the caption colour.
    const TColor captionColor = ColorToRGB(Active ? clActiveCaption : clInactiveCaption);
    memory->Brush()->SetStyle(bsSolid);
    memory->Brush()->SetColor(captionColor);
    memory->FillRect(bar);
    if (GradientWanted(m_enabled, Active, kBitmapBitsPerPixel)) PaintGradient(memory, text, ColorToRGB(m_color), captionColor);

    const TBorderIcons icons = m_form->BorderIcons();
    // The icon uses the small-icon size, or the caption button size when those metrics are zero.
    // The text area then moves right by the small-icon width plus 2.
    if (designing || (Has(icons, biSystemMenu) && (style == bsSingle || style == bsSizeable))) {
        TIcon icon;
        FormTitleIcon(m_form, &icon);
        int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
        if (cx == 0 || cy == 0) {
            cx = GetSystemMetrics(SM_CXSIZE);
            cy = GetSystemMetrics(SM_CYSIZE);
        }
        icon.Draw(memory, Bounds(text.Left + 2, text.Top + 1, cx, cy));
        text.Left += 1 + GetSystemMetrics(SM_CXSMICON) + 1;
    }

    DrawCaptionButtons(memory, FormCaptionButtonRects(bar, buttons, buttonWidth), buttons, m_form->WindowState(), icons);

    // The handler draws on its own canvas over the same bitmap, before the parts, so the parts are
    // painted over its drawing.
    if (OnDrawCaption) {
        TCanvas canvas;
        canvas.Attach(memory->Image());
        canvas.Font()->Assign(m_captionFont.get());
        OnDrawCaption(this, &canvas, text);
    }

    // The parts that fit, laid out from the justified left edge.
    m_captionText->m_caption = m_captionText->Caption();
    // The document text was refreshed from the form caption just above, so the widths measured are
    // those of the current text. Each width includes the gap before the part.
    const TCompanyText* parts[3] = {m_companyText.get(), m_appNameText.get(), m_captionText.get()};
    int widths[3];
    bool visible[3];
    for (int i = 0; i < 3; ++i) {
        memory->Font()->Assign(parts[i]->Font());
        widths[i] = memory->TextWidth(parts[i]->m_caption) + kPartGap;
        visible[i] = parts[i]->Visible();
    }
    const TCaptionPartsFit fit = FitCaptionParts(text.Width(), widths, visible);
    const bool kept[3] = {fit.Company, fit.AppName, fit.Document};
    int total = 0;
    for (int i = 0; i < 3; ++i)
        if (kept[i]) total += widths[i];
    int x = text.Left;
    const int free = text.Width() - total;
    // jAuto and jLeft both start at the left edge. When the parts overflow, free is not positive
    // and nothing moves. With a text area 300 wide and parts 200 wide, centring adds 50.
    if (free > 0 && m_justification == jCenter) x += free / 2;
    if (free > 0 && m_justification == jRight) x += free;
    for (int i = 0; i < 3; ++i) {
        const TCompanyText* part = parts[i];
        // Hidden parts are skipped, as are empty company and application texts.
        if (!kept[i] || (part->m_caption.empty() && part != m_captionText.get())) continue;
        memory->Font()->Assign(part->Font());
        memory->Font()->SetColor(Active ? part->ColorActive() : part->ColorInactive());
        memory->SetBkMode(TRANSPARENT);
        // Each part's rectangle reaches the right edge of the text area, so a part that runs too
        // long ends in an ellipsis.
        TRect r = Rect(x + kPartGap, text.Top, text.Right, text.Bottom);
        memory->DrawText(part->m_caption, r, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        x += kPartGap + memory->TextWidth(part->m_caption);
    }

    // Only the bar is copied to the window, in one blit, from the same coordinates in the bitmap.
    dc.BitBlt(bar.Left, bar.Top, bar.Width(), bar.Height(), memory, bar.Left, bar.Top, SRCCOPY);
    return bar;
}

void RegisterWordcapClasses() {
    // Repeated calls do nothing. The application-name and document parts are registered with no
    // properties of their own and take those of TCompanyText.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TCompanyText>("TCompanyText", "TPersistent")
        .String("Caption", &TCompanyText::Caption, &TCompanyText::SetCaption)
        .Color("ColorActive", &TCompanyText::ColorActive, &TCompanyText::SetColorActive)
        .Color("ColorInactive", &TCompanyText::ColorInactive, &TCompanyText::SetColorInactive)
        .Object("Font", "TFont", &TCompanyText::Font)
        .Enum("FontKind", "TFontKind", {"fkCustom", "fkSystem", "fkSystemI", "fkSystemB", "fkSystemBI", "fkAutoHeight"},
              &TCompanyText::FontKind, &TCompanyText::SetFontKind)
        .Bool("Visible", &TCompanyText::Visible, &TCompanyText::SetVisible);
    TClassRegistrar<TAppNameText>("TAppNameText", "TCompanyText");
    TClassRegistrar<TCaptionText>("TCaptionText", "TCompanyText");
    TClassRegistrar<TPaintedCaption>("TPaintedCaption", "TComponent")
        .Creatable()
        .Object("AppNameText", "TAppNameText", &TPaintedCaption::AppNameText)
        .Object("CaptionText", "TCaptionText", &TPaintedCaption::CaptionText)
        .Object("CompanyText", "TCompanyText", &TPaintedCaption::CompanyText)
        .Color("Color", &TPaintedCaption::Color, &TPaintedCaption::SetColor)
        .Enum("Enabled", "TGradEnabled", {"geAlways", "geNever", "geWhenActive", "geSmart"}, &TPaintedCaption::Enabled,
              &TPaintedCaption::SetEnabled)
        .Enum("Justification", "TJustification", {"jAuto", "jLeft", "jCenter", "jRight"},
              &TPaintedCaption::Justification, &TPaintedCaption::SetJustification)
        .Integer("NumColors", &TPaintedCaption::NumColors, &TPaintedCaption::SetNumColors)
        .Event("OnDrawCaption", &TPaintedCaption::OnDrawCaption);
}
