/*
 * Keeps the log's lines in a deque and tracks what the rich edit still lacks: m_unshown lines at
 * the end not yet shown, and m_dropped shown lines gone from the front.
 */
#include "server/ActivityLog.h"

#include <algorithm>
#include <vector>

#include "ui/ComCtrls.h"

void TActivityLog::AddCapped(const std::string& Text, TColor Colour, int Limit, int Kept) {
    if (Count() >= Limit) {
        // With Limit 1000 and Kept 900, the thousandth line drops 100, and the new one makes 901.
        const int surplus = Count() - Kept;
        for (int i = 0; i < surplus; ++i) DropOldest();
    }
    Add(Text, Colour);
}

void TActivityLog::Add(const std::string& Text, TColor Colour) {
    if (Colour != kSameColour) m_lastColour = Colour;
    m_lines.push_back({Text, m_lastColour});
    ++m_unshown;
}

void TActivityLog::DropOldest() {
    // A line that goes before it was shown is simply never shown.
    const bool shown = Count() > m_unshown;
    m_lines.pop_front();
    if (shown) ++m_dropped;
    else --m_unshown;
}

void TActivityLog::Clear() {
    m_dropped += Count() - m_unshown;
    m_lines.clear();
    m_unshown = 0;
}

void TActivityLog::FlushTo(TCustomRichEdit* Edit) {
    std::vector<TRichLine> added;
    added.reserve(static_cast<std::size_t>(m_unshown));
    for (int i = Count() - m_unshown; i < Count(); ++i) added.push_back({Line(i), Colour(i)});
    Edit->ReplaceLines(m_dropped, added);
    m_dropped = 0;
    m_unshown = 0;
}
