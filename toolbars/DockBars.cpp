// TDockX: the rows of toolbars along a form's edge, the background tiled across the dock
// and its toolbars, the bound lines, and the class registration of the whole unit.
#include "toolbars/DockBars.h"

#include <climits>

#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/TypInfo.h"

// Indexed by TDockOrientation, so the entries must stay in the enum's order. Each entry holds
// CrossStart, CrossEnd, AlongStart, AlongStartWithHandle, AlongEnd; a docked toolbar's leading
// margin grows from 2 to 11 pixels when the drag handle is shown.
const std::array<TToolbarMargins, 3> ToolbarMargins{{
    {2, 1, 4, 4, 4},   // doFloating
    {2, 2, 2, 11, 2},  // doTopBottom
    {2, 2, 2, 11, 2},  // doLeftRight
}};

TDockOrientation DockOrientationOf(const TDockX* dock) {
    // A null dock counts as floating; top and bottom docks both give doTopBottom.
    if (!dock) return doFloating;
    return dock->Position() == dpLeft || dock->Position() == dpRight ? doLeftRight : doTopBottom;
}

TDockX::TDockX(TComponent* Owner) : TCustomControl(Owner), m_background(std::make_unique<TBitmap>()) {
    // The owner check runs before any setup, so a dock with a wrong owner throws with nothing
    // changed.
    if (!dynamic_cast<TCustomForm*>(Owner)) throw EInvalidOperation("TDockX must be owned by a form");
    // Lets the dock hold child controls, and clears mouse capture, click events and csOpaque.
    m_controlStyle = (m_controlStyle | csAcceptsControls | csNoStdEvents) & ~(csCaptureMouse | csClickEvents | csOpaque);
    // Any edit of the background picture goes through BackgroundChanged, which drops the cached
    // transparent copy and repaints the dock and its toolbars.
    m_background->OnChange = [this](TObject*) { BackgroundChanged(); };
    {
        // With m_arrangeLock raised, ArrangeToolbars returns at once, so the align and colour
        // changes below do not lay out a half-built dock; the single arrangement runs after the
        // scope closes.
        TCounterScope lock(m_arrangeLock);
        SetAlign(alTop);
        SetColor(clBtnFace);
    }
    ArrangeToolbars();
}

TDockX::~TDockX() {
    // The toolbars are freed with the dock's window after this: none of them may find
    // the dock's lists any more.
    Destroying();
    m_dockList.clear();
}

void TDockX::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // A resize repaints only what it uncovers.
    Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

// The check comes before the base call, so a rejected parent leaves the dock where it was.
void TDockX::SetParent(TWinControl* Parent) {
    if (dynamic_cast<TToolbarX*>(Parent) || dynamic_cast<TDockX*>(Parent))
        throw EInvalidOperation("A TDockX control cannot be placed inside a TToolbarX or another TDockX");
    TCustomControl::SetParent(Parent);
}

void TDockX::SetVisible(bool Value) {
    // Only hiding a visible dock throws; showing it, or hiding it while it is destroyed, passes.
    if (Visible() && !Value && !IsDestroying()) throw EInvalidOperation("Cannot hide a TDockX");
    TCustomControl::SetVisible(Value);
}

void TDockX::SetPosition(TDockPosition Value) {
    if (Value == m_position) return;
    // Throws once the dock has any child control, whatever its kind.
    if (ControlCount() > 0) throw EInvalidOperation("Cannot change Position of a TDockX if it already contains controls");
    m_position = Value;
    // Indexed by TDockPosition, so the order must match dpTop, dpBottom, dpLeft, dpRight.
    static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
    SetAlign(aligns[Value]);
}

void TDockX::SetAllowDrag(bool Value) {
    if (Value == m_allowDrag) return;
    m_allowDrag = Value;
    // The drag handle comes or goes: every toolbar's leading margin changes.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* bar = dynamic_cast<TToolbarX*>(Controls(i))) {
            bar->Invalidate();
            // Each toolbar is laid out again for this dock at its current wrap width.
            bar->ArrangeControls(true, true, bar->WrapWidth(), this);
        }
}

void TDockX::SetBackgroundTransparent(bool Value) {
    if (Value == m_backgroundTransparent) return;
    m_backgroundTransparent = Value;
    BackgroundChanged();
}

void TDockX::BackgroundChanged() {
    // The copy is rebuilt from the current picture and colour on the next TileBackground call.
    DropTransparentCopy();
    Invalidate();
    // The toolbars show the same tiles as the dock, so each one is repainted too.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* bar = dynamic_cast<TToolbarX*>(Controls(i))) bar->Invalidate();
}

void TDockX::SetBoundLines(TDockBoundLines Value) {
    if (Value == m_boundLines) return;
    m_boundLines = Value;
    // The frame changes the client area: a new client size arranges the rows again.
    UpdateNonClient();
    ArrangeToolbars();
}

void TDockX::SetFixAlign(bool Value) {
    if (Value == m_fixAlign) return;
    m_fixAlign = Value;
    ArrangeToolbars();
}

int TDockX::BoundLineWidth(TDockBoundLine Line) const {
    // One bit per line: blLeft (2) tests bit 4, for example.
    return (m_boundLines & (1u << Line)) ? 1 : 0;
}

QMargins TDockX::BoundLineInset(int Width, int Height) const {
    // Matches WMNCPaint, which draws no lines on a window under 2 by 2, so the client area and the
    // painted frame agree.
    if (Width < 2 || Height < 2) return QMargins();
    return QMargins(BoundLineWidth(blLeft), BoundLineWidth(blTop), BoundLineWidth(blRight), BoundLineWidth(blBottom));
}

TRect TDockX::ClientRect() const {
    QMargins inset = BoundLineInset(Width(), Height());
    // Clamped at 0. For example, a 100 by 30 window with top and bottom lines gives a 100 by 28
    // client.
    return Rect(0, 0, std::max(0, Width() - inset.left() - inset.right()),
                std::max(0, Height() - inset.top() - inset.bottom()));
}

void TDockX::Loaded() {
    TCustomControl::Loaded();
    ArrangeToolbars();
}

void TDockX::AlignControls(TControl*, TRect&) {
    ArrangeToolbars();
}

void TDockX::AlignControl(TControl* Control) {
    auto* bar = dynamic_cast<TToolbarX*>(Control);
    // A toolbar with m_boundsLock raised is being placed by ArrangeToolbars itself; arranging
    // again from here would re-enter the layout, so it goes to the base class instead.
    if (bar && bar->m_boundsLock == 0) ArrangeToolbars();
    else TCustomControl::AlignControl(Control);
}

// --- The list and its rows ----------------------------------------------------------

void TDockX::UpdateDockList(bool Inserting, TToolbarX* Bar, bool BarVisible) {
    // On insert, any existing entry is erased first and the bar is appended at the end, so the
    // list never holds a bar twice. Only an append, or a removal while not inserting, counts as a
    // change that triggers the rearrangement and the event.
    auto it = std::find(m_dockList.begin(), m_dockList.end(), Bar);
    bool changed = false;
    if (Inserting) {
        if (it != m_dockList.end()) m_dockList.erase(it);
        if (BarVisible) {
            m_dockList.push_back(Bar);
            changed = true;
        }
    } else if (it != m_dockList.end()) {
        m_dockList.erase(it);
        changed = true;
    }
    if (!changed) return;
    ArrangeToolbars();
    // The bar is laid out again for whichever dock it now reports.
    Bar->ArrangeControls(true, true, Bar->WrapWidth(), Bar->DockedTo());
    if (OnInsertRemoveBar) OnInsertRemoveBar(this, Inserting, Bar);
}

int TDockX::MaxDockRow() const {
    // Gives -1 for an empty list.
    int result = -1;
    for (const TToolbarX* bar : m_dockList) result = std::max(result, bar->m_dockRow);
    return result;
}

namespace {

// A quicksort around the middle element, so items of equal row and position may change
// places.
void SortSlots(std::vector<TDockSlot>& items, int low, int high) {
    // A three-way comparison: by row first, then by position.
    auto compare = [](const TDockSlot& a, const TDockSlot& b) {
        if (a.Row != b.Row) return a.Row < b.Row ? -1 : 1;
        if (a.Pos != b.Pos) return a.Pos < b.Pos ? -1 : 1;
        return 0;
    };
    // The loop recurses into the left part and loops on the right part. It needs low <= high on a
    // non-empty vector, which ArrangeDockSlots ensures by returning first on an empty one.
    do {
        int i = low, j = high;
        TDockSlot pivot = items[static_cast<std::size_t>((low + high) / 2)];
        do {
            while (compare(items[static_cast<std::size_t>(i)], pivot) < 0) ++i;
            while (compare(items[static_cast<std::size_t>(j)], pivot) > 0) --j;
            if (i <= j) {
                std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (low < j) SortSlots(items, low, j);
        low = i;
    } while (low < high);
}

int HighestRow(const std::vector<TDockSlot>& items) {
    // Gives -1 for no slots, so DockRowSizes then returns no rows.
    int highest = -1;
    for (const TDockSlot& slot : items) highest = std::max(highest, slot.Row);
    return highest;
}

// Rows numbered 0 .. n-1: an empty row is closed up; a row below 0 is row 0 (it would
// never be placed otherwise).
void CompactRows(std::vector<TDockSlot>& items) {
    for (TDockSlot& slot : items) slot.Row = std::max(0, slot.Row);
    int highest = HighestRow(items);
    // After closing an empty row, the same row number is checked again, since the row above has
    // moved down into it. For example, rows {0, 2, 5} become {0, 1, 2}.
    for (int row = 0; row <= highest;) {
        if (std::any_of(items.begin(), items.end(), [row](const TDockSlot& s) { return s.Row == row; })) {
            ++row;
            continue;
        }
        for (TDockSlot& slot : items)
            if (slot.Row > row) --slot.Row;
        // Every row above has moved down by one, so the highest row has too.
        --highest;
    }
}

// A toolbar of a row starts at or after the end of the one before.
void PushRight(TDockSlot& slot, int& pos) {
    // For example, with pos 50 a slot at 30 moves to 50, while a slot at 80 stays there and pos
    // jumps to 80, keeping the gap.
    if (slot.Pos <= pos) slot.Pos = pos;
    else pos = slot.Pos;
}

}  // namespace

std::vector<TRowSize> DockRowSizes(const std::vector<TDockSlot>& Slots) {
    const TToolbarMargins& horz = ToolbarMargins[doTopBottom];
    const TToolbarMargins& vert = ToolbarMargins[doLeftRight];
    std::vector<TRowSize> sizes;
    // Rows are contiguous once compacted, so each index up to the highest row has at least one
    // slot.
    for (int row = 0; row <= HighestRow(Slots); ++row) {
        TRowSize size;
        // Sizes start at 8, so a row never comes out thinner than that.
        size.MaxHeight = size.MaxWidth = 8;
        for (const TDockSlot& slot : Slots)
            if (slot.Row == row) {
                size.MaxHeight = std::max(size.MaxHeight, slot.ContentHeight);
                size.MaxWidth = std::max(size.MaxWidth, slot.ContentWidth);
            }
        // A row's thickness is its largest content plus the docked cross margins. For example,
        // content 22 gives 22 + 2 + 2 = 26.
        size.HorzThickness = size.MaxHeight + horz.CrossStart + horz.CrossEnd;
        size.VertThickness = size.MaxWidth + vert.CrossStart + vert.CrossEnd;
        sizes.push_back(size);
    }
    return sizes;
}

int ArrangeDockSlots(std::vector<TDockSlot>& Slots, TDockOrientation Orientation, int ClientLength,
                     bool LimitToOneRow) {
    if (Slots.empty()) return 0;
    // Sorting first makes each row's walk below run in order of position.
    SortSlots(Slots, 0, static_cast<int>(Slots.size()) - 1);
    if (LimitToOneRow)
        for (TDockSlot& slot : Slots) slot.Row = 0;
    CompactRows(Slots);
    // Sizes are taken after compaction, so index r matches row r.
    std::vector<TRowSize> rowSizes = DockRowSizes(Slots);
    bool vertical = Orientation == doLeftRight;
    int rows = static_cast<int>(rowSizes.size());
    for (int row = 0; row < rows; ++row) {
        int pos = 0;
        TDockSlot* last = nullptr;
        for (TDockSlot& slot : Slots)
            if (slot.Row == row) {
                PushRight(slot, pos);
                pos += slot.Length;
                last = &slot;
            }
        // A row running past the dock's end slides back by the excess, as a whole.
        int excess = last->Pos + last->Length - ClientLength;
        if (excess > 0)
            for (TDockSlot& slot : Slots)
                if (slot.Row == row) slot.Pos -= excess;
    }
    int across = 0;
    for (int row = 0; row < rows; ++row) {
        const TRowSize& size = rowSizes[static_cast<std::size_t>(row)];
        // The running offset advances by at least 8 per row, while Bounds take the row's own
        // thickness.
        int thickness = std::max(8, vertical ? size.VertThickness : size.HorzThickness);
        int pos = 0;
        for (TDockSlot& slot : Slots)
            if (slot.Row == row) {
                // Back at the start when sliding back was not enough: the row's end sticks out.
                PushRight(slot, pos);
                slot.Bounds = vertical ? Bounds(across, slot.Pos, size.VertThickness, slot.Length)
                                       : Bounds(slot.Pos, across, slot.Length, size.HorzThickness);
                pos += slot.Length;
            }
        across += thickness;
    }
    // The rows' total thickness, which becomes the dock's client thickness.
    return across;
}

int DockRowForDrop(const std::vector<TRowSize>& RowSizes, TDockOrientation Orientation, int Pos, bool& Before) {
    Before = false;
    // long long keeps start + 5 and end - 5 from overflowing near INT_MAX.
    long long start = 0;
    // Runs once past the last row, where end is INT_MAX, so a drop beyond all rows returns
    // RowSizes.size(). With rows of 26 and 26: Pos 3 gives row 0 with Before, Pos 24 gives row 1
    // with Before, Pos 40 gives row 1, and Pos 60 gives row 2.
    for (std::size_t row = 0; row <= RowSizes.size(); ++row) {
        long long end = INT_MAX;
        if (row < RowSizes.size())
            end = start + (Orientation == doLeftRight ? RowSizes[row].VertThickness : RowSizes[row].HorzThickness);
        // A band of 5 pixels at each row boundary opens a new row there.
        if (Pos <= start + 5) {
            Before = true;
            return static_cast<int>(row);
        }
        if (Pos <= end - 5) return static_cast<int>(row);
        start = end;
    }
    // Reached only for Pos above INT_MAX - 5.
    return 0;
}

std::vector<TDockSlot> TDockX::Slots() const {
    bool vertical = DockOrientationOf(this) == doLeftRight;
    std::vector<TDockSlot> items;
    for (std::size_t i = 0; i < m_dockList.size(); ++i) {
        const TToolbarX* bar = m_dockList[i];
        TDockSlot slot;
        slot.Row = bar->m_dockRow;
        slot.Pos = bar->m_dockPos;
        // Length runs along the dock: the bar's height on a left or right dock, its width
        // otherwise.
        slot.Length = vertical ? bar->Height() : bar->Width();
        slot.ContentHeight = bar->m_contentHeight;
        slot.ContentWidth = bar->m_contentWidth;
        // Index records the bar's place in m_dockList, so sorted slots can be mapped back to their
        // toolbars.
        slot.Index = static_cast<int>(i);
        items.push_back(slot);
    }
    return items;
}

void TDockX::ComputeRowSizes() {
    m_rowSizes = DockRowSizes(Slots());
}

TRowSize TDockX::RowSizeOf(int Row, const TToolbarX* Toolbar) const {
    // Rows outside the cached sizes fall back to the toolbar's own content and thicknesses, in the
    // field order MaxHeight, MaxWidth, HorzThickness, VertThickness.
    if (Row >= 0 && Row < static_cast<int>(m_rowSizes.size())) return m_rowSizes[static_cast<std::size_t>(Row)];
    if (!Toolbar) return TRowSize{};
    return TRowSize{Toolbar->m_contentHeight, Toolbar->m_contentWidth, Toolbar->m_horzThickness,
                    Toolbar->m_vertThickness};
}

void TDockX::OpenRowAt(int Row) {
    // Bars at or beyond Row move one row down, leaving Row empty for the dropped bar; if it stays
    // empty, the next arrangement closes it up.
    for (TToolbarX* bar : m_dockList)
        if (bar->m_dockRow >= Row) ++bar->m_dockRow;
}

int TDockX::RowForDrop(int Pos, bool& Before) const {
    return DockRowForDrop(m_rowSizes, DockOrientationOf(this), Pos, Before);
}

void TDockX::ArrangeToolbars() {
    // Returns while locked, already arranging (placing a toolbar may call back in), streaming in,
    // or destroying.
    if (m_arrangeLock > 0 || m_arranging || (ComponentState() & csReading) || IsDestroying()) return;
    m_arranging = true;
    // The guard clears m_arranging on every exit, including the early return and exceptions.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } done{m_arranging};
    if (m_dockList.empty()) {
        // An empty dock shrinks to 1 pixel with FixAlign, otherwise to 0, with no bound lines
        // added.
        ResizeDockTo(m_fixAlign ? 1 : 0, false);
        return;
    }
    bool vertical = DockOrientationOf(this) == doLeftRight;
    std::vector<TDockSlot> items = Slots();
    // The client length along the dock is what a row must fit in.
    int thickness = ArrangeDockSlots(items, DockOrientationOf(this), vertical ? ClientHeight() : ClientWidth(),
                                     m_limitToOneRow);
    // Cached after compaction for RowSizeOf and RowForDrop.
    m_rowSizes = DockRowSizes(items);
    std::vector<TToolbarX*> sorted;
    for (const TDockSlot& slot : items) {
        // Indexes into the old list order; the list is rebuilt in sorted order, so afterwards
        // entry i of m_dockList matches items[i].
        TToolbarX* bar = m_dockList[static_cast<std::size_t>(slot.Index)];
        bar->m_dockRow = slot.Row;
        bar->m_dockPos = slot.Pos;
        sorted.push_back(bar);
    }
    m_dockList = sorted;
    for (const TDockSlot& slot : items) {
        // Relies on that rebuilt order.
        TToolbarX* bar = m_dockList[&slot - items.data()];
        // The raised m_boundsLock makes AlignControl skip rearranging while this bar is placed.
        TCounterScope placing(bar->m_boundsLock);
        bar->PlaceAt(slot.Bounds.Left, slot.Bounds.Top, slot.Bounds.Width(), slot.Bounds.Height());
    }
    // Bound lines are added, so the client area comes out exactly as thick as the rows.
    ResizeDockTo(thickness, true);
}

void TDockX::ResizeDockTo(int Thickness, bool AddNonClient) {
    bool vertical = DockOrientationOf(this) == doLeftRight;
    int width = Width(), height = Height();
    int newWidth = width, newHeight = height;
    // Only the thickness across the dock changes; the length along it is kept.
    if (vertical) newWidth = Thickness;
    else newHeight = Thickness;
    if (AddNonClient) {
        // The bound lines of the window that the client of that thickness needs.
        if (vertical) newWidth += BoundLineWidth(blLeft) + BoundLineWidth(blRight);
        else newHeight += BoundLineWidth(blTop) + BoundLineWidth(blBottom);
    }
    // The dock stays on the form's edge it is aligned to.
    switch (Align()) {
    case alTop:
    case alLeft: SetBounds(Left(), Top(), newWidth, newHeight); break;
    // A bottom dock keeps its bottom edge: at top 400 with height 30, a new height of 56 moves the
    // top to 374. The right dock does the same with its right edge.
    case alBottom: SetBounds(Left(), Top() + height - newHeight, newWidth, newHeight); break;
    case alRight: SetBounds(Left() + width - newWidth, Top(), newWidth, newHeight); break;
    // Other alignments leave the dock's bounds alone.
    default: break;
    }
}

// --- Painting ---------------------------------------------------------------------

void TDockX::TileBackground(TCanvas* Canvas, const TRect& ClipRect, const TRect& TileRect) {
    int width = m_background->Width(), height = m_background->Height();
    // An empty picture draws nothing, and a zero step would never end the loop.
    if (width == 0 || height == 0) return;
    const TBitmap* picture = m_background.get();
    if (m_backgroundTransparent) {
        // The copy is built once and reused until BackgroundChanged or a system colour change
        // drops it.
        if (!m_transparentCopy) {
            // The picture's pixels of its bottom-left colour show the dock's colour.
            m_transparentCopy = std::make_unique<TBitmap>();
            m_transparentCopy->SetSize(width, height);
            TCanvas* copy = m_transparentCopy->Canvas();
            copy->Brush()->SetColor(Color());
            copy->FillRect(Rect(0, 0, width, height));
            // The bottom-left pixel's colour is taken as the transparent one.
            TColor transparent = m_background->Canvas()->Pixels(0, height - 1);
            // Copies the picture over the dock-coloured fill, with that colour replaced by the
            // brush.
            copy->BrushCopy(Rect(0, 0, width, height), m_background.get(), Rect(0, 0, width, height), transparent);
        }
        picture = m_transparentCopy.get();
    }
    Canvas->IntersectClipRect(ClipRect);
    // Tiles step by the picture's size from TileRect's corner; columns and tiles wholly outside
    // the clip are skipped.
    for (int x = TileRect.Left; x < TileRect.Right; x += width) {
        if (x + width <= ClipRect.Left || x >= ClipRect.Right) continue;
        for (int y = TileRect.Top; y < TileRect.Bottom; y += height)
            if (y + height > ClipRect.Top && y < ClipRect.Bottom) Canvas->Draw(x, y, picture);
    }
    Canvas->ResetClip();
}

TPoint TDockX::TileOrigin() const {
    QMargins inset = BoundLineInset(Width(), Height());
    // For example, a dock at (0, 40) with a top line gives (0, -41).
    return TPoint{-inset.left() - Left(), -inset.top() - Top()};
}

void TDockX::Paint() {
    TRect client = ClientRect();
    TRect tiles = client;
    TPoint origin = TileOrigin();
    // Shifting the grid to the parent's origin lines the tiles up with the toolbars, which start
    // their tiles from the same point.
    OffsetRect(tiles, origin.X, origin.Y);
    // The negative offset pulls the right and bottom edges inwards; widening them back keeps tiles
    // covering the whole client area.
    tiles.Right = std::max(tiles.Right, client.Right);
    tiles.Bottom = std::max(tiles.Bottom, client.Bottom);
    // The client rectangle is the clip, so nothing is drawn over the bound lines.
    TileBackground(Canvas(), client, tiles);
}

void TDockX::BoundsChanged(const TRect& Old) {
    TCustomControl::BoundsChanged(Old);
    // The tiles are laid from the parent's corner: a dock that moved shows them anew.
    if ((Old.Left != Left() || Old.Top != Top()) && !m_background->Empty()) {
        Invalidate();
        for (TToolbarX* bar : m_dockList) bar->Invalidate();
    }
}

void TDockX::Dispatch(TMessage& Message) {
    // The copy's fill is the dock's colour, clBtnFace by default, which follows the system
    // colours.
    if (Message.Msg == CM_SYSCOLORCHANGE) DropTransparentCopy();
    TCustomControl::Dispatch(Message);
}

void TDockX::WMNCCalcSize(TMessage& Message) {
    TCustomControl::WMNCCalcSize(Message);
    auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam);
    // Without the parameter block there is no rectangle to shrink.
    if (!params) return;
    TRect& client = params->rgrc[0];
    // The inset is taken from the proposed window size, as ClientRect does from the current one.
    QMargins inset = BoundLineInset(client.Width(), client.Height());
    client.Left += inset.left();
    client.Top += inset.top();
    client.Right -= inset.right();
    client.Bottom -= inset.bottom();
}

void TDockX::WMNCPaint(TMessage& Message) {
    TCustomControl::WMNCPaint(Message);
    int width = Width(), height = Height();
    TWindowCanvas canvas(this);
    // Nothing is drawn without a window handle, or on a window under 2 by 2, matching
    // BoundLineInset.
    if (!canvas.HandleAllocated() || width < 2 || height < 2) return;
    auto line = [&canvas](TColor color, int x1, int y1, int x2, int y2) {
        canvas.Pen()->SetColor(color);
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    // Top and left lines use the shadow colour; bottom and right use the highlight colour.
    if (m_boundLines & (1u << blTop)) line(clBtnShadow, 0, 0, width, 0);
    if (m_boundLines & (1u << blLeft)) line(clBtnShadow, 0, 0, 0, height);
    if (m_boundLines & (1u << blBottom)) line(clBtnHighlight, 0, height - 1, width, height - 1);
    if (m_boundLines & (1u << blRight)) line(clBtnHighlight, width - 1, 0, width - 1, height);
}

// --- Registration -----------------------------------------------------------------

void RegisterDockBarsClasses() {
    // A static flag makes repeated calls do nothing.
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Each entry names a property, its getter and setter, and, where given, a default value that
    // matches the field's initial value in the class.
    TClassRegistrar<TDockX>("TDockX", "TCustomControl")
        .Creatable()
        .Bool("AllowDrag", &TDockX::AllowDrag, &TDockX::SetAllowDrag)
        .Default(true)
        .Object("Background", "TBitmap", &TDockX::Background)
        .Bool("BackgroundTransparent", &TDockX::BackgroundTransparent, &TDockX::SetBackgroundTransparent)
        .Default(false)
        .Set("BoundLines", "TDockBoundLines", {"blTop", "blBottom", "blLeft", "blRight"}, &TDockX::BoundLines,
             &TDockX::SetBoundLines)
        .Default(0)
        .Bool("FixAlign", &TDockX::FixAlign, &TDockX::SetFixAlign)
        .Default(false)
        .Bool("LimitToOneRow", &TDockX::LimitToOneRow, &TDockX::SetLimitToOneRow)
        .Default(false)
        .Enum("Position", "TDockPosition", {"dpTop", "dpBottom", "dpLeft", "dpRight"}, &TDockX::Position,
              &TDockX::SetPosition)
        .Default(dpTop)
        .Event("OnInsertRemoveBar", &TDockX::OnInsertRemoveBar);
    TClassRegistrar<TToolbarX>("TToolbarX", "TCustomControl")
        .Creatable()
        .Bool("CanDockLeftRight", &TToolbarX::CanDockLeftRight, &TToolbarX::SetCanDockLeftRight)
        .Default(true)
        .Bool("CloseButton", &TToolbarX::CloseButton, &TToolbarX::SetCloseButton)
        .Default(true)
        .Component<TDockX>("DefaultDock", "TDockX", &TToolbarX::DefaultDock, &TToolbarX::SetDefaultDock)
        .Component<TDockX>("DockedTo", "TDockX", &TToolbarX::DockedTo, &TToolbarX::SetDockedTo)
        .Integer("DockRow", &TToolbarX::DockRow, &TToolbarX::SetDockRow)
        .Default(0)
        .Integer("DockPos", &TToolbarX::DockPos, &TToolbarX::SetDockPos)
        .Default(-1)
        .Event("OnClose", &TToolbarX::OnClose)
        .Event("OnDockChanging", &TToolbarX::OnDockChanging)
        .Event("OnDockChanged", &TToolbarX::OnDockChanged)
        .Event("OnRecreating", &TToolbarX::OnRecreating)
        .Event("OnRecreated", &TToolbarX::OnRecreated);
    TClassRegistrar<TToolbarSepX>("TToolbarSepX", "TGraphicControl")
        .Creatable()
        .Bool("Blank", &TToolbarSepX::Blank, &TToolbarSepX::SetBlank)
        .Integer("SizeHorz", &TToolbarSepX::SizeHorz, &TToolbarSepX::SetSizeHorz, "TToolbarSepSize")
        .Integer("SizeVert", &TToolbarSepX::SizeVert, &TToolbarSepX::SetSizeVert, "TToolbarSepSize");
    TClassRegistrar<TToolbarButtonX>("TToolbarButtonX", "TGraphicControl")
        .Creatable()
        .Bool("AllowAllUp", &TToolbarButtonX::AllowAllUp, &TToolbarButtonX::SetAllowAllUp)
        .Integer("GroupIndex", &TToolbarButtonX::GroupIndex, &TToolbarButtonX::SetGroupIndex)
        .Bool("Down", &TToolbarButtonX::Down, &TToolbarButtonX::SetDown)
        .Enum("DisplayMode", "TButtonDisplayMode", {"dmBoth", "dmGlyphOnly", "dmTextOnly"},
              &TToolbarButtonX::DisplayMode, &TToolbarButtonX::SetDisplayMode)
        .Bool("DropdownArrow", &TToolbarButtonX::DropdownArrow, &TToolbarButtonX::SetDropdownArrow)
        .Bool("DropdownCombo", &TToolbarButtonX::DropdownCombo, &TToolbarButtonX::SetDropdownCombo)
        .Component<TPopupMenu>("DropdownMenu", "TPopupMenu", &TToolbarButtonX::DropdownMenu,
                               &TToolbarButtonX::SetDropdownMenu)
        .Bool("Flat", &TToolbarButtonX::Flat, &TToolbarButtonX::SetFlat)
        .Object("Glyph", "TBitmap", &TToolbarButtonX::Glyph)
        .Enum("Layout", "TButtonLayout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"},
              &TToolbarButtonX::Layout, &TToolbarButtonX::SetLayout)
        .Integer("Margin", &TToolbarButtonX::Margin, &TToolbarButtonX::SetMargin)
        .Integer("NumGlyphs", &TToolbarButtonX::NumGlyphs, &TToolbarButtonX::SetNumGlyphs, "TNumGlyphsX")
        .Bool("OldDisabledStyle", &TToolbarButtonX::OldDisabledStyle, &TToolbarButtonX::SetOldDisabledStyle)
        .Bool("Opaque", &TToolbarButtonX::Opaque, &TToolbarButtonX::SetOpaque)
        .Integer("Spacing", &TToolbarButtonX::Spacing, &TToolbarButtonX::SetSpacing)
        .Bool("WordWrap", &TToolbarButtonX::WordWrap, &TToolbarButtonX::SetWordWrap)
        .Event("OnMouseEnter", &TToolbarButtonX::OnMouseEnter)
        .Event("OnMouseExit", &TToolbarButtonX::OnMouseExit);
    // TEditX is registered as creatable with no properties of its own.
    TClassRegistrar<TEditX>("TEditX", "TCustomEdit").Creatable();
}
