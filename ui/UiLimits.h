// The bounds of the class library, in one place.
#pragma once

#include <cstddef>

// Platform messages dispatched in one batch before the toolkit's events get their turn,
// so that a steady stream of socket events (a long upload) cannot keep it from painting.
constexpr int kMessagesPerBatch = 256;

// The characters a one-line edit takes while its MaxLength is 0 (no limit of its own),
// as the platform's edit control does.
constexpr int kEditDefaultMaxLength = 32767;

// The shortest time between two frames of an animation, whatever rate its clip asks for.
constexpr unsigned kAnimateMinFrameIntervalMs = 10;

// Reads and writes of a stream on a handle go in pieces that fit the platform's 32-bit
// counts.
constexpr std::size_t kHandlePiece = 1u << 30;

// How long a window shown to be seen at once (the splash) waits for the window system to
// put it on the screen before it paints anyway.
constexpr int kShowOnScreenTimeoutMs = 5000;
