#include "ui/TabStrip.h"

#include <algorithm>

namespace {

enum class Side { Top, Bottom, Left, Right };

Side SideOf(win::DWORD style) {
    if (style & TCS_VERTICAL) return (style & TCS_RIGHT) ? Side::Right : Side::Left;
    return (style & TCS_BOTTOM) ? Side::Bottom : Side::Top;
}

// A band across the strip, measured from the display area's edge outwards, and a
// stretch along it, turned into a rectangle for the side.
TRect Place(Side side, const TRect& client, int edge, int nearSide, int farSide, int from, int to) {
    switch (side) {
    case Side::Top: return Rect(client.Left + from, edge - farSide, client.Left + to, edge - nearSide);
    case Side::Bottom: return Rect(client.Left + from, edge + nearSide, client.Left + to, edge + farSide);
    case Side::Left: return Rect(edge - farSide, client.Top + from, edge - nearSide, client.Top + to);
    case Side::Right: return Rect(edge + nearSide, client.Top + from, edge + farSide, client.Top + to);
    }
    return TRect{};
}

// The client with its strip side moved to `edge`.
TRect Remainder(Side side, TRect r, int edge) {
    switch (side) {
    case Side::Top: r.Top = edge; break;
    case Side::Bottom: r.Bottom = edge; break;
    case Side::Left: r.Left = edge; break;
    case Side::Right: r.Right = edge; break;
    }
    return r;
}

}  // namespace

TTabLayout LayoutTabStrip(const TTabLayoutParams& params) {
    TTabLayout layout;
    const win::DWORD style = params.Style;
    const Side side = SideOf(style);
    const bool vertical = side == Side::Left || side == Side::Right;
    const bool buttons = style & TCS_BUTTONS;
    // Vertical strips always wrap: a column of tabs cannot scroll.
    const bool multiLine = (style & TCS_MULTILINE) || vertical;
    const TRect& client = params.Client;
    const int count = static_cast<int>(params.Lengths.size());
    const int length = vertical ? client.Height() : client.Width();
    const int margin = buttons ? 0 : kTabSelectedOffset;
    const int spacing = buttons ? kTabButtonSpacing : 0;
    const int start = margin, end = length - margin;

    // Rows in tab order: a row takes tabs while they fit (at least one each).
    std::vector<std::vector<int>> rows;
    int u = start;
    for (int i = 0; i < count; ++i) {
        int len = params.Lengths[static_cast<std::size_t>(i)];
        if (rows.empty() || (multiLine && !rows.back().empty() && u + len > end)) {
            rows.emplace_back();
            u = start;
        }
        rows.back().push_back(i);
        u += len + spacing;
    }
    const int rowCount = static_cast<int>(rows.size());
    layout.RowCount = rowCount;
    layout.Items.resize(static_cast<std::size_t>(count));
    layout.Rows.resize(static_cast<std::size_t>(count));

    // Where each tab starts and how long it is: several rows are stretched to fill the
    // line; one line too long for the control scrolls past the first tabs.
    std::vector<int> from(static_cast<std::size_t>(count)), len(params.Lengths);
    for (const auto& row : rows) {
        int used = spacing * (static_cast<int>(row.size()) - 1);
        for (int i : row) used += params.Lengths[static_cast<std::size_t>(i)];
        int extra = (rowCount > 1 && !(style & TCS_RAGGEDRIGHT)) ? end - start - used : 0;
        int k = static_cast<int>(row.size());
        int x = start;
        for (int j = 0; j < k; ++j) {
            auto i = static_cast<std::size_t>(row[static_cast<std::size_t>(j)]);
            if (extra > 0) len[i] += extra / k + (j == k - 1 ? extra % k : 0);
            from[i] = x;
            x += len[i] + spacing;
        }
        if (!multiLine && x - spacing > end) {
            layout.Scrolls = true;
            int first = std::max(0, std::min(params.FirstVisible, count - 1));
            int shift = from[static_cast<std::size_t>(first)] - start;
            for (int& f : from) f -= shift;
        }
    }

    // Rows are counted from the display area outwards, the selected tab's row first and
    // the others after it in turn.
    int selectedRow = 0;
    for (int r = 0; r < rowCount; ++r)
        for (int i : rows[static_cast<std::size_t>(r)])
            if (i == params.Selected) selectedRow = r;
    const int thickness = params.Thickness;
    const int step = thickness + spacing;
    const int depth = rowCount == 0 ? 0 : (buttons ? rowCount * step - spacing : margin + rowCount * thickness);
    int edge = 0;
    switch (side) {
    case Side::Top: edge = client.Top + depth; break;
    case Side::Bottom: edge = client.Bottom - depth; break;
    case Side::Left: edge = client.Left + depth; break;
    case Side::Right: edge = client.Right - depth; break;
    }
    for (int r = 0; r < rowCount; ++r) {
        int level = (r - selectedRow + rowCount) % rowCount;
        for (int i : rows[static_cast<std::size_t>(r)]) {
            auto index = static_cast<std::size_t>(i);
            layout.Rows[index] = level;
            layout.Items[index] = Place(side, client, edge, level * step, level * step + thickness, from[index],
                                        from[index] + len[index]);
        }
    }
    if (layout.Scrolls) {
        // Two square-ish arrows at the far end of the row, clear of the standing-out tab.
        const int arrows = 32;
        layout.ScrollArrows = Place(side, client, edge, margin, thickness, length - arrows, length);
    }

    // The display area: inside a raised border for tabs, just past the buttons for those.
    TRect display = client;
    if (buttons) {
        if (rowCount > 0) {
            int past = (side == Side::Top || side == Side::Left) ? edge + spacing : edge - spacing;
            display = Remainder(side, client, past);
        }
    } else {
        layout.Frame = Remainder(side, client, edge);
        display = layout.Frame;
        InflateRect(display, -(kTabFrameWidth + kTabDisplayPadding), -(kTabFrameWidth + kTabDisplayPadding));
    }
    if (display.Right < display.Left) display.Right = display.Left;
    if (display.Bottom < display.Top) display.Bottom = display.Top;
    layout.Display = display;
    return layout;
}

TRect SelectedTabRect(const TRect& item, win::DWORD style) {
    if (style & TCS_BUTTONS) return item;
    const int o = kTabSelectedOffset;
    switch (SideOf(style)) {
    case Side::Top: return Rect(item.Left - o, item.Top - o, item.Right + o, item.Bottom);
    case Side::Bottom: return Rect(item.Left - o, item.Top, item.Right + o, item.Bottom + o);
    case Side::Left: return Rect(item.Left - o, item.Top - o, item.Right, item.Bottom + o);
    case Side::Right: return Rect(item.Left, item.Top - o, item.Right + o, item.Bottom + o);
    }
    return item;
}

TRect TabDrawRect(const TRect& item, win::DWORD style, bool selected) {
    const int edge = 2;
    if (style & TCS_BUTTONS) {
        TRect r = item;
        InflateRect(r, -edge, -edge);
        return r;
    }
    TRect r = selected ? SelectedTabRect(item, style) : item;
    // In by the tab's edges on its three outer sides; the selected one reaches over
    // the display area's border on the fourth.
    const int over = selected ? kTabFrameWidth : 0;
    switch (SideOf(style)) {
    case Side::Top: return Rect(r.Left + edge, r.Top + edge, r.Right - edge, r.Bottom + over);
    case Side::Bottom: return Rect(r.Left + edge, r.Top - over, r.Right - edge, r.Bottom - edge);
    case Side::Left: return Rect(r.Left + edge, r.Top + edge, r.Right + over, r.Bottom - edge);
    case Side::Right: return Rect(r.Left - over, r.Top + edge, r.Right - edge, r.Bottom - edge);
    }
    return r;
}
