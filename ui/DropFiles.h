// Files dropped on a window, as the shell hands them over: a window that accepts files
// (DragAcceptFiles) gets WM_DROPFILES with a drop handle in wParam, reads the names with
// DragQueryFile and releases the handle with DragFinish. The names are Windows paths.
// The toolkit's drops of local files become such messages; anything else dropped (text)
// is left to the widget as before.
//
// GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class QEvent;
class QWidget;

namespace win {

using HDROP = std::uintptr_t;

// Lets a control's window take dropped files (true) or no longer (false).
void DragAcceptFiles(HWND window, bool accept);
// Index 0xFFFFFFFF: the number of names. Otherwise the length of the name at index (0
// when there is none), copied zero-terminated and cut to fit into buffer when one of
// size characters is given.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
void DragFinish(HDROP drop);

}  // namespace win

// A drop handle for names, as the shell makes one; the receiver finishes it.
win::HDROP MakeFileDrop(const std::vector<std::string>& names);
// Turns a toolkit drag-and-drop event on the widget of window into WM_DROPFILES when the
// window accepts files and local files are dropped; true when the event was taken.
bool HandleFileDropEvent(QWidget* widget, win::HWND window, QEvent* event);
