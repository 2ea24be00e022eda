/*
 * Implements a tab control that paints its own tabs. CreateParams turns the position, style,
 * justification, multi-select and owner-draw properties into window style bits, and each setter
 * that changes such a bit rebuilds an existing window so the bit takes effect. The window's draw
 * and measure requests come back through Dispatch to CNDrawItem and CNMeasureItem. These bind the
 * control's own canvas to the given device context, apply the colours from OnGetTabColor, and run
 * DrawTab, which fills the background, draws one of the built-in layouts and then calls OnDrawTab.
 * The image list is only referred to: a change link re-sends it to the window, and a free
 * notification forgets it. Tool tips come from TabHint, and selection changes pass through
 * CanChange, SelectionChanging and SelectionChanged.
 */
#include "toolbars/TabControlX.h"

#include <cstring>

#include "ui/TypInfo.h"

namespace {

// What the tool tip shows at most: its text buffer less the terminating zero.
constexpr std::size_t kToolTipTextMax = sizeof(TOOLTIPTEXT::szText) - 1;

}  // namespace

TCustomTabControlX::TCustomTabControlX(TComponent* Owner)
    : TCustomTabControl(Owner), m_canvas(std::make_unique<TCanvas>()), m_imageChangeLink(std::make_unique<TChangeLink>()) {
    // The link calls back whenever the list registered in SetImages changes. It captures this, and
    // the control owns the link, so the link cannot outlive the object it calls.
    m_imageChangeLink->OnChange = [this](TObject* Sender) { ImageListChange(Sender); };
}

TCustomTabControlX::~TCustomTabControlX() = default;

void TCustomTabControlX::CreateParams(TCreateParams& Params) {
    TCustomTabControl::CreateParams(Params);
    // Each flag is set or cleared explicitly from the current fields, so a window rebuilt after a
    // property change never keeps a stale bit from the base parameters.
    win::DWORD& style = Params.Style;
    style |= TCS_TOOLTIPS;
    if (m_multiSelect) style |= TCS_MULTISELECT;
    else style &= ~TCS_MULTISELECT;
    if (m_drawStyle == tdOwnerDrawFixed) style |= TCS_OWNERDRAWFIXED;
    else style &= ~TCS_OWNERDRAWFIXED;
    if (m_tabStyle == tsButtons) style |= TCS_BUTTONS;
    else if (m_tabStyle == tsIE4FlatButtons) style |= TCS_BUTTONS | TCS_FLATBUTTONS;
    if (m_tabJustification == tjLeftText) style |= TCS_FORCELABELLEFT;
    else style &= ~TCS_FORCELABELLEFT;
    if (m_tabIconJustification == ijLeftIcon) style |= TCS_FORCEICONLEFT;
    else style &= ~TCS_FORCEICONLEFT;
    // In the common controls TCS_RIGHT and TCS_BOTTOM are the same bit, so tpLeft clearing
    // TCS_RIGHT also drops any bottom setting. Vertical tabs need TCS_MULTILINE, so both side
    // positions add it.
    switch (m_tabPosition) {
    case tpTop: style &= ~(TCS_BOTTOM | TCS_VERTICAL); break;
    case tpBottom: style = (style & ~TCS_VERTICAL) | TCS_BOTTOM; break;
    case tpLeft: style = (style & ~TCS_RIGHT) | TCS_VERTICAL | TCS_MULTILINE; break;
    case tpRight: style |= TCS_RIGHT | TCS_VERTICAL | TCS_MULTILINE; break;
    }
}

void TCustomTabControlX::CreateWnd() {
    TCustomTabControl::CreateWnd();
    // The new window's tab control has no image list of its own yet.
    if (!m_images) return;
    // The window's items start without images, so the list is handed over again and each tab is
    // given image i before the repaint.
    Perform(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
    UpdateTabImages();
    Invalidate();
}

void TCustomTabControlX::SetTabPosition(TTabPosition Value) {
    // A refused combination returns silently and the position keeps its old value. For example,
    // with tsButtons, tpBottom is refused but tpLeft is accepted. Without a handle, the new value
    // is picked up by CreateParams when the window is made.
    if (Value == m_tabPosition) return;
    if (m_tabStyle == tsIE4FlatButtons && Value != tpTop) return;
    if (m_tabStyle == tsButtons && Value == tpBottom) return;
    m_tabPosition = Value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCustomTabControlX::SetTabStyle(TTabStyle Value) {
    // This mirrors the checks in SetTabPosition from the other side, so neither setter can produce
    // flat buttons off the top or buttons at the bottom.
    if (Value == m_tabStyle) return;
    if (Value == tsIE4FlatButtons && m_tabPosition != tpTop) return;
    if (Value == tsButtons && m_tabPosition == tpBottom) return;
    m_tabStyle = Value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCustomTabControlX::SetTabJustification(TTabJustification Value) {
    if (Value == m_tabJustification) return;
    // This value only feeds a style bit in CreateParams, so nothing is painted here. Rebuilding
    // the window is enough, and without a handle the value waits for window creation.
    m_tabJustification = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControlX::SetTabIconJustification(TTabIconJustification Value) {
    if (Value == m_tabIconJustification) return;
    m_tabIconJustification = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControlX::SetMultiSelect(bool Value) {
    if (Value == m_multiSelect) return;
    m_multiSelect = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControlX::SetDrawStyle(TTabDrawStyle Value) {
    if (Value == m_drawStyle) return;
    m_drawStyle = Value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCustomTabControlX::SetDefaultDrawing(TDefaultDrawingType Value) {
    if (Value == m_defaultDrawing) return;
    // The layout choice is used only while painting, in DrawLayout, so a repaint is enough and the
    // window is not rebuilt.
    m_defaultDrawing = Value;
    Invalidate();
}

void TCustomTabControlX::SetColor(TColor Value) {
    // Equal values are skipped, so assigning the same colour again does not rebuild the window.
    if (Value == Color()) return;
    TCustomTabControl::SetColor(Value);
    if (HandleAllocated()) RecreateWnd();
}

void TCustomTabControlX::SetImages(TCustomImageList* Value) {
    // The old list is detached first, so it no longer calls ImageListChange or sends a removal
    // notice about a list this control has dropped.
    if (m_images) {
        m_images->UnRegisterChanges(m_imageChangeLink.get());
        RemoveFreeNotification(m_images);
    }
    m_images = Value;
    if (m_images) {
        m_images->RegisterChanges(m_imageChangeLink.get());
        // The list may be freed before this control: the reference goes with it.
        FreeNotification(m_images);
        Perform(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
        UpdateTabImages();
    } else {
        // A zero image list removes the window's list, so tabs keep their image indices but show
        // nothing.
        Perform(TCM_SETIMAGELIST, 0, 0);
    }
}

void TCustomTabControlX::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomTabControl::Notification(AComponent, Operation);
    // The base class runs first. Only the removal of the list this control refers to matters here;
    // any other component is ignored.
    if (Operation != TOperation::opRemove || AComponent != m_images) return;
    // The list is on its way out and has let go of its links already: only forget it.
    m_images = nullptr;
    // While this control is being torn down, no message is sent to its window.
    if (!IsDestroying()) Perform(TCM_SETIMAGELIST, 0, 0);
}

void TCustomTabControlX::ImageListChange(TObject*) {
    // The same list is sent again, so the window picks up the changed images. Without a handle
    // there is no window to tell.
    if (HandleAllocated()) Perform(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));
}

void TCustomTabControlX::UpdateTabImages() {
    if (!m_images) return;
    const int count = Tabs()->Count();
    // Tab i gets image i, up to the smaller of the two counts. With 5 tabs and 3 images, tabs 0 to
    // 2 get images 0 to 2, and tabs 3 and 4 are left as they were.
    for (int i = 0; i < count && i < m_images->Count(); ++i) SetTabImage(i, i);
}

int TCustomTabControlX::TabImage(int TabIndex) {
    // Only the image field is requested. When TCM_GETITEM fails, for example for an index with no
    // tab, the result is -1.
    TCITEM item;
    item.mask = TCIF_IMAGE;
    if (!Perform(TCM_GETITEM, static_cast<WPARAM>(TabIndex), reinterpret_cast<LPARAM>(&item))) return -1;
    return item.iImage;
}

void TCustomTabControlX::SetTabImage(int TabIndex, int ImageIndex) {
    // With no image list, the current image counts as -1, so a request for -1 sends nothing. Any
    // other index is written to the item.
    int current = m_images ? TabImage(TabIndex) : -1;
    if (ImageIndex == current) return;
    TCITEM item;
    item.mask = TCIF_IMAGE;
    item.iImage = ImageIndex;
    Perform(TCM_SETITEM, static_cast<WPARAM>(TabIndex), reinterpret_cast<LPARAM>(&item));
}

// --- Messages -----------------------------------------------------------------------

void TCustomTabControlX::Dispatch(TMessage& Message) {
    // Only these four messages are handled here; everything else goes to the base class.
    switch (Message.Msg) {
    case CN_DRAWITEM: CNDrawItem(Message); return;
    case CN_MEASUREITEM: CNMeasureItem(Message); return;
    case win::WM_NOTIFY: WMNotify(Message); return;
    case CN_NOTIFY: CNNotify(Message); return;
    default: TCustomTabControl::Dispatch(Message); return;
    }
}

void TCustomTabControlX::CNDrawItem(TMessage& Message) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
    // For a tab control, the item identifier is the tab index. Both colours start as the control's
    // own and may be replaced by OnGetTabColor before any drawing.
    const int tab = static_cast<int>(draw->itemID);
    TColor tabColor = Color(), fontColor = Font()->Color();
    if (OnGetTabColor) OnGetTabColor(this, tab, tabColor, fontColor);
    TCanvas* dc = draw->hDC;
    // The device context is saved before the canvas attaches and changes it, so RestoreDC undoes
    // every change. The catch block does the same before rethrowing, so an exception in drawing
    // never leaves the canvas bound to the context.
    const int saved = dc->SaveDC();
    m_canvas->Attach(dc->Image(), dc->ViewportOrg());
    m_canvas->IntersectClipRect(dc->ClipRect());
    try {
        m_canvas->Font()->Assign(Font());
        m_canvas->Font()->SetColor(fontColor);
        // The font is set before PrepareTabCanvas, so an override can change the font as well as
        // the brush. The brush style is forced to solid afterwards, whatever the override did.
        PrepareTabCanvas(tab, tabColor);
        m_canvas->Brush()->SetStyle(bsSolid);
        DrawTab(tab, draw->rcItem);
    } catch (...) {
        m_canvas->Attach(nullptr);
        dc->RestoreDC(saved);
        throw;
    }
    m_canvas->Attach(nullptr);
    dc->RestoreDC(saved);
    // A result of 1 tells the window that the item was drawn.
    Message.Result = 1;
}

void TCustomTabControlX::PrepareTabCanvas(int, TColor TabColor) {
    m_canvas->Brush()->SetColor(TabColor);
}

void TCustomTabControlX::CNMeasureItem(TMessage& Message) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    const int tab = static_cast<int>(measure->itemID);
    // The measured tab's font is put on the canvas first, so an OnMeasureTab handler can measure
    // text with Canvas().
    m_canvas->Font()->Assign(TabMeasureFont(tab));
    int height = static_cast<int>(measure->itemHeight), width = static_cast<int>(measure->itemWidth);
    if (OnMeasureTab) {
        OnMeasureTab(this, tab, height, width);
    } else {
        // Without a handler, every tab gets the width of the widest caption. Bottom tabs add 20,
        // and a tab with an image adds the image height plus 4. For example, text 60 wide on the
        // bottom with a 16-pixel image gives 60 + 20 + 20 = 100, and a height of at least 20.
        width = 0;
        const int count = Tabs()->Count();
        for (int i = 0; i < count; ++i) {
            m_canvas->Font()->Assign(TabMeasureFont(i));
            int w = m_canvas->TextWidth(Tabs()->Strings(i));
            if (m_tabPosition == tpBottom) w += 20;
            if (m_images && TabImage(i) >= 0) {
                w += m_images->Height() + 4;
                height = std::max(height, m_images->Height() + 4);
            }
            width = std::max(width, w);
        }
    }
    // A handler may return negative sizes; these are raised to 0 before being stored as unsigned
    // values.
    measure->itemHeight = static_cast<UINT>(std::max(0, height));
    measure->itemWidth = static_cast<UINT>(std::max(0, width));
    Message.Result = 1;
}

const TFont* TCustomTabControlX::TabMeasureFont(int) {
    return Font();
}

void TCustomTabControlX::WMNotify(TMessage& Message) {
    auto* tip = reinterpret_cast<TOOLTIPTEXT*>(Message.LParam);
    // LParam is read as tool-tip text, but it is used only when the code is TTN_NEEDTEXT and the
    // sender is this control's own tool-tip window. Any other notification goes to the base class
    // untouched.
    if (tip->hdr.code != TTN_NEEDTEXT || tip->hdr.hwndFrom != static_cast<win::HWND>(Perform(TCM_GETTOOLTIPS))) {
        TCustomTabControl::Dispatch(Message);
        return;
    }
    const TPoint p = ScreenToClient(GetCursorPos());
    // IndexOfTabAt gives -1 off the tabs, and TabHint then returns the control's Hint. The text is
    // cut to the buffer length less one, so the memcpy of size plus the terminating zero always
    // fits in szText.
    std::string text = TabHint(IndexOfTabAt(p.X, p.Y)).substr(0, kToolTipTextMax);
    std::memcpy(tip->szText, text.c_str(), text.size() + 1);
    tip->lpszText = tip->szText;
    tip->hinst = 0;
    // The tip shows above every window here already: no move in the z order is needed.
    Message.Result = 1;
}

std::string TCustomTabControlX::TabHint(int TabIndex) {
    if (TabIndex < 0) return Hint();
    // A non-negative index is taken to be a valid tab.
    return Tabs()->Strings(TabIndex);
}

bool TCustomTabControlX::TabEnabled(int) {
    return true;
}

void TCustomTabControlX::CNNotify(TMessage& Message) {
    auto* header = reinterpret_cast<NMHDR*>(Message.LParam);
    switch (header->code) {
    case TCN_SELCHANGING:
        // A result of 1 forbids the change. SelectionChanging runs only when the change is
        // allowed, and TCN_SELCHANGE later leads through SelectionChanged to Change.
        Message.Result = CanChange() ? 0 : 1;
        if (Message.Result == 0) SelectionChanging();
        return;
    case TCN_SELCHANGE: SelectionChanged(); return;
    default: TCustomTabControl::Dispatch(Message); return;
    }
}

void TCustomTabControlX::SelectionChanged() {
    Change();
}

// --- Drawing one tab ----------------------------------------------------------------

void TCustomTabControlX::DrawTab(int TabIndex, const TRect& Rect) {
    // The selected tab is filled exactly within its rectangle. The built-in layout and OnDrawTab
    // both get the original Rect, not the widened fill.
    const bool selected = TabIndex == this->TabIndex();
    TRect fill = Rect;
    if (!selected) {
        // Up to the page, whose border is drawn over it.
        switch (m_tabPosition) {
        case tpTop: fill.Bottom += 2; break;
        case tpBottom: fill.Top -= 2; break;
        case tpLeft: fill.Right += 2; break;
        case tpRight: fill.Left -= 2; break;
        }
    }
    m_canvas->FillRect(fill);
    DrawLayout(TabIndex, Rect, selected);
    if (OnDrawTab) OnDrawTab(this, TabIndex, Rect);
}

void TCustomTabControlX::DrawRotated(int X, int Y, const std::string& Text) {
    TFont* font = m_canvas->Font();
    const int escapement = font->Escapement();
    const TColor text = m_canvas->TextColor();
    // Escapement is in tenths of a degree. 900 turns left-side captions to read upwards, and -900
    // turns right-side captions to read downwards.
    font->SetEscapement(m_tabPosition == tpLeft ? 900 : -900);
    // The colour read before the rotation is applied again after each font change, so the rotated
    // caption and later drawing keep it. The old escapement is restored so horizontal drawing is
    // unaffected.
    m_canvas->SetTextColor(text);
    m_canvas->TextOut(X, Y, Text);
    font->SetEscapement(escapement);
    m_canvas->SetTextColor(text);
}

void TCustomTabControlX::DrawLayout(int TabIndex, const TRect& Rect, bool Selected) {
    if (m_defaultDrawing == ddNone) return;
    TCanvas* c = m_canvas.get();
    const std::string caption = Tabs()->Strings(TabIndex);
    // Captions are measured in the font CNDrawItem already put on the canvas. For rotated text,
    // textWidth runs along the tab's length and textHeight across it, which is why the vertical
    // cases swap them.
    const int textWidth = c->TextWidth(caption), textHeight = c->TextHeight(caption);
    const bool vertical = m_tabPosition == tpLeft || m_tabPosition == tpRight;
    const int image = m_images ? TabImage(TabIndex) : -1;
    // m_images is dereferenced only when image is at least 0, which in turn needs a list. An index
    // beyond the list counts as no image.
    const bool hasImage = image >= 0 && image < m_images->Count();
    const int imageWidth = hasImage ? m_images->Width() : 0, imageHeight = hasImage ? m_images->Height() : 0;
    auto drawImage = [&](int x, int y) { m_images->Draw(c, x, y, image, Enabled()); };
    auto drawText = [&](int x, int y) {
        if (vertical) DrawRotated(x, y, caption);
        else c->TextOut(x, y, caption);
    };
    const TRect& R = Rect;
    // R stays the full tab rectangle, while r shrinks as the image takes room. The vertical cases
    // of this layout position the caption by R, so the image does not move it.
    TRect r = Rect;

    if (m_defaultDrawing == ddMode1) {
        const bool right = m_tabIconJustification == ijRightIcon;
        switch (m_tabPosition) {
        case tpTop:
            // A selected tab is narrowed by 4 pixels at each end of its length. On top, r.Bottom
            // then becomes the image height, so the text centres against the image. With a
            // 16-pixel image and 13-pixel text, y = Top + 2 + 1.
            if (Selected) InflateRect(r, -4, 0);
            if (hasImage) {
                if (right) {
                    drawImage(r.Right - imageWidth - 2, r.Top + 2);
                    r.Right -= imageWidth + 2;
                } else {
                    drawImage(r.Left + 2, r.Top + 2);
                    r.Left += imageWidth + 4;
                }
                r.Bottom = r.Top + imageHeight;
            }
            drawText(r.Left + (r.Right - r.Left - textWidth) / 2, r.Top + 2 + (r.Bottom - r.Top - textHeight) / 2);
            break;
        case tpBottom:
            if (Selected) InflateRect(r, -4, 0);
            if (hasImage) {
                const int y = r.Bottom - imageHeight - 2;
                if (right) {
                    drawImage(r.Right - imageWidth - 2, y);
                    r.Right -= imageWidth + 4;
                } else {
                    drawImage(r.Left + 2, y);
                    r.Left += imageWidth + 4;
                }
            }
            // On the bottom, the caption sits 3 pixels above the tab's lower edge, and the image's
            // height plays no part.
            drawText(r.Left + (r.Right - r.Left - textWidth) / 2, r.Bottom - textHeight - 3);
            break;
        case tpLeft:
            if (Selected) InflateRect(r, 0, -4);
            if (hasImage) {
                if (right) {
                    // On the left, the right-icon setting puts the image at the top, where the
                    // upward text ends; otherwise the image goes at the bottom.
                    drawImage(r.Left + 2, r.Top + 2);
                    r.Top += imageWidth + 4;
                } else {
                    drawImage(r.Left + 2, r.Bottom - imageHeight - 2);
                    r.Bottom -= imageWidth + 4;
                }
            }
            // With R 20 wide and 100 tall, and text 13 high and 60 long: x = 1 + 7 = 8 and y = 99
            // - 20 = 79. The upward text therefore runs from y 79 to 19.
            drawText(R.Left + 1 + (R.Right - R.Left - textHeight) / 2, R.Bottom - 1 - (R.Bottom - R.Top - textWidth) / 2);
            break;
        case tpRight:
            if (Selected) InflateRect(r, 0, -4);
            if (hasImage) {
                const int x = r.Right - imageWidth - 2;
                if (right) {
                    drawImage(x, r.Bottom - imageHeight - 2);
                    r.Bottom -= imageWidth + 4;
                } else {
                    drawImage(x, r.Top + 2);
                    r.Top += imageWidth + 4;
                }
            }
            // The downward text starts at its top edge and extends towards smaller x, so x is
            // measured from the right edge.
            drawText(R.Right - (R.Right - R.Left - textHeight - 1) / 2, R.Top + 1 + (R.Bottom - R.Top - textWidth) / 2);
            break;
        }
        return;
    }

    // This layout places the image at the start of the reading direction, then centres the caption
    // in the space that is left.
    if (m_defaultDrawing == ddMode2) {
        if (hasImage) {
            switch (m_tabPosition) {
            case tpTop:
            case tpBottom:
                drawImage(r.Left + 2, (r.Top + r.Bottom - imageHeight) / 2);
                r.Left += imageWidth + 4;
                break;
            case tpLeft:
                drawImage((r.Left + r.Right - imageWidth) / 2, r.Bottom - imageHeight - 2);
                r.Bottom -= imageHeight + 4;
                break;
            case tpRight:
                drawImage((r.Left + r.Right - imageWidth) / 2, r.Top + 2);
                r.Top += imageHeight + 4;
                break;
            }
        }
        switch (m_tabPosition) {
        case tpTop:
        case tpBottom: drawText((r.Left + r.Right - textWidth) / 2, (r.Top + r.Bottom - textHeight) / 2); break;
        // Upward text is anchored at its bottom end, so y is the centre plus half the text length.
        // Downward text extends leftwards from x, so x is the centre plus half the text height.
        case tpLeft: drawText((r.Left + r.Right - textHeight) / 2, (r.Top + r.Bottom + textWidth) / 2); break;
        case tpRight: drawText((r.Left + r.Right + textHeight) / 2, (r.Top + r.Bottom - textWidth) / 2); break;
        }
        return;
    }

    // ddMode3: the caption alone, embossed on a disabled page.
    int x = 0, y = 0;
    // This layout has no image, and the caption is centred in the full rectangle.
    if (vertical) {
        x = R.Left + (R.Right - R.Left - textHeight) / 2;
        y = R.Top + 1 + (R.Bottom - R.Top - textWidth) / 2;
    } else {
        x = R.Left + (R.Right - R.Left - textWidth) / 2;
        y = R.Top + 1 + (R.Bottom - R.Top - textHeight) / 2;
    }
    const int mode = c->BkMode();
    // A transparent background keeps the tab's fill visible behind the text. The old mode and text
    // colour are restored afterwards.
    c->SetBkMode(TRANSPARENT);
    if (!TabEnabled(TabIndex)) {
        const TColor text = c->TextColor();
        c->SetTextColor(clBtnHighlight);
        // The highlight copy, offset by one pixel, lies under the shadow copy, which gives a
        // disabled tab its embossed look.
        drawText(x + 1, y + 1);
        c->SetTextColor(clBtnShadow);
        drawText(x, y);
        c->SetTextColor(text);
    } else {
        drawText(x, y);
    }
    c->SetBkMode(mode);
}

void RegisterTabControlXClasses() {
    // The static flag makes repeated calls do nothing. Only TTabControlX is creatable, and only it
    // publishes Tabs and TabIndex.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TClassRegistrar<TCustomTabControlX>("TCustomTabControlX", "TCustomTabControl")
        .Color("Color", &TCustomTabControlX::Color, &TCustomTabControlX::SetColor)
        .Enum("DefaultDrawing", "TDefaultDrawingType", {"ddNone", "ddMode1", "ddMode2", "ddMode3"},
              &TCustomTabControlX::DefaultDrawing, &TCustomTabControlX::SetDefaultDrawing)
        .Enum("DrawStyle", "TTabDrawStyle", {"tdDefault", "tdOwnerDrawFixed"}, &TCustomTabControlX::DrawStyle,
              &TCustomTabControlX::SetDrawStyle)
        .Component<TCustomImageList>("Images", "TCustomImageList", &TCustomTabControlX::Images,
                                     &TCustomTabControlX::SetImages)
        .Bool("MultiSelect", &TCustomTabControlX::MultiSelect, &TCustomTabControlX::SetMultiSelect)
        .Enum("TabPosition", "TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"},
              &TCustomTabControlX::TabPosition, &TCustomTabControlX::SetTabPosition)
        .Enum("TabStyle", "TTabStyle", {"tsDefault", "tsButtons", "tsIE4FlatButtons"}, &TCustomTabControlX::TabStyle,
              &TCustomTabControlX::SetTabStyle)
        .Enum("TabJustification", "TTabJustification", {"tjLeftText", "tjCenterText", "tjRightText"},
              &TCustomTabControlX::TabJustification, &TCustomTabControlX::SetTabJustification)
        .Enum("TabIconJustification", "TTabIconJustification", {"ijLeftIcon", "ijRightIcon", "ijDefault"},
              &TCustomTabControlX::TabIconJustification, &TCustomTabControlX::SetTabIconJustification)
        .Event("OnDrawTab", &TCustomTabControlX::OnDrawTab)
        .Event("OnGetTabColor", &TCustomTabControlX::OnGetTabColor)
        .Event("OnMeasureTab", &TCustomTabControlX::OnMeasureTab);
    TClassRegistrar<TTabControlX>("TTabControlX", "TCustomTabControlX")
        .Creatable()
        .Object("Tabs", "TStrings", &TTabControlX::Tabs)
        .Integer("TabIndex", &TTabControlX::TabIndex, &TTabControlX::SetTabIndex);
}
