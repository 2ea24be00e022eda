// The class library's button types that the buttons of several layers share.
#pragma once

// Where a button's glyph lies relative to its caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
