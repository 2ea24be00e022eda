/*
 * Keeps the file names of each pending drop in a map under a handle, and answers the drop-handle
 * calls from that map. HandleFileDropEvent acts only on a widget that DragAcceptFiles marked. It
 * accepts drags that carry local files, turns a drop into a new handle, sends WM_DROPFILES to the
 * window and then finishes the handle, so a drop stays in the map only while its message is
 * handled. DragQueryFile answers 0 for a handle that is unknown or already finished.
 */
#include "ui/DropFiles.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/Messages.h"
#include "platform/Paths.h"
#include "ui/Controls.h"
#include "ui/QtText.h"

namespace {

// The widget property that marks a window taking dropped files.
constexpr char kAcceptsFiles[] = "vantorAcceptsFiles";

// Lives as long as the program; MakeFileDrop adds entries and DragFinish erases them.
std::map<win::HDROP, std::vector<std::string>>& Drops() {
    static std::map<win::HDROP, std::vector<std::string>> drops;
    return drops;
}

// Only local-file URLs count, converted to Windows paths; an empty result means there is nothing
// for the window to take.
std::vector<std::string> DroppedFiles(const QMimeData* mime) {
    std::vector<std::string> names;
    if (!mime || !mime->hasUrls()) return names;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) names.push_back(win::ToWindowsPath(FromQString(url.toLocalFile())));
    return names;
}

}  // namespace

namespace win {

// The property is what HandleFileDropEvent checks; turning it off leaves setAcceptDrops on, so
// other drops such as text still reach the widget.
void DragAcceptFiles(HWND window, bool accept) {
    TWinControl* control = FindControl(window);
    if (!control) return;
    QWidget* widget = control->Widget();
    widget->setProperty(kAcceptsFiles, accept);
    if (accept) widget->setAcceptDrops(true);
}

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
    auto it = Drops().find(drop);
    if (it == Drops().end()) return 0;
    const std::vector<std::string>& names = it->second;
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    const std::string& name = names[index];
    if (!buffer || size == 0) return static_cast<UINT>(name.size());
    // One character of size goes to the terminator: a 10-character name with size 5 copies 4
    // characters plus '\0' and returns 4.
    const std::size_t copied = std::min<std::size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

void DragFinish(HDROP drop) {
    Drops().erase(drop);
}

}  // namespace win

win::HDROP MakeFileDrop(const std::vector<std::string>& names) {
    // Counts up from 1, so no drop gets handle 0.
    static win::HDROP next = 0;
    Drops()[++next] = names;
    return next;
}

bool HandleFileDropEvent(QWidget* widget, win::HWND window, QEvent* event) {
    if (!widget->property(kAcceptsFiles).toBool()) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        // Drags without local files are left to the widget.
        if (DroppedFiles(drag->mimeData()).empty()) return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> names = DroppedFiles(drop->mimeData());
        if (names.empty()) return false;
        drop->acceptProposedAction();
        const win::HDROP handle = MakeFileDrop(names);
        win::SendMessage(window, win::WM_DROPFILES, handle, 0);
        win::DragFinish(handle);  // a window that did not finish it leaves nothing behind
        return true;
    }
    default: return false;
    }
}
