// The activity log's lines: each with its colour, the oldest going once there are too
// many (the cap of the log), kept here and shown in the main window's rich edit in
// batches. Adding a line costs the same whatever the log holds; what the lines cost to
// lay out is paid once a batch, when the window shows them (FlushTo), and never when
// no window shows them. The main window owns one.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "ui/Graphics.h"

class TCustomRichEdit;

class TActivityLog {
public:
    // A line that keeps the colour of the line before it.
    static constexpr TColor kSameColour = clNone;

    int Count() const { return static_cast<int>(m_lines.size()); }
    const std::string& Line(int Index) const { return m_lines.at(static_cast<std::size_t>(Index)).Text; }
    TColor Colour(int Index) const { return m_lines.at(static_cast<std::size_t>(Index)).Color; }
    // The oldest lines go while there are Limit or more, down to Kept; then Text is added.
    void AddCapped(const std::string& Text, TColor Colour, int Limit, int Kept);
    // Text added as it stands: no cap.
    void Add(const std::string& Text, TColor Colour);
    void Clear();
    // Whether lines came or went since the last flush.
    bool Changed() const { return m_dropped > 0 || m_unshown > 0; }
    // Brings Edit's lines up to these, in one edit: the lines that went are removed from
    // its start, the new ones added at its end. Edit must hold what the last flush left.
    void FlushTo(TCustomRichEdit* Edit);

private:
    struct TLine {
        std::string Text;
        TColor Color;
    };
    void DropOldest();

    std::deque<TLine> m_lines;
    TColor m_lastColour = clBlack;  // of the last line added
    int m_dropped = 0;              // shown lines that went since the last flush
    int m_unshown = 0;              // lines at the end not shown yet
};
