// The bounds of the extended controls and the form storage, in one place.
#pragma once

#include <cstddef>

// A speed button's caption is cut to this many characters before it is laid out.
constexpr std::size_t kExMaxCaption = 255;
