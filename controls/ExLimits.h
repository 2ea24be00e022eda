// The bounds of the extended controls and the form storage, in one place.
#pragma once

#include <cstddef>

// A speed button's caption is cut to this many characters before it is laid out.
constexpr std::size_t kExMaxCaption = 255;
// A string list kept by the form storage holds at most this many lines: a larger
// "Count" in the store is taken as damaged and leaves the list as it is, instead of
// reading (and filling the list with) up to two thousand million lines.
constexpr long long kExMaxStoredLines = 10000;
