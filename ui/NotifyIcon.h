// The notification-area icon of the shell (Shell_NotifyIcon), on the desktop's system
// tray through one replaceable service, so that tests can stand in for the tray and a
// desktop without one is told apart. A user's action on an icon reaches the icon's
// window as its callback message carrying the mouse messages that the action makes
// (wParam = the icon's id, lParam = the mouse message), as the shell sends them.
//
// Everything here runs on the GUI thread.
#pragma once

#include <memory>

#include "platform/WinTypes.h"

class TIcon;

namespace win {

constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;

// One icon: (hWnd, uID) names it; uFlags says which of the other fields count.
struct NOTIFYICONDATA {
    HWND hWnd = 0;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    const TIcon* hIcon = nullptr;  // the image is copied; nullptr shows none
    char szTip[64] = {};           // zero-terminated
};

// NIM_ADD (false when the icon exists or the desktop shows none), NIM_MODIFY and
// NIM_DELETE (false for an icon that is not there).
bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

}  // namespace win

// What a user can do to an icon in the tray.
enum class TTrayAction { Click, DoubleClick, ContextMenu, MiddleClick };

class TTrayService {
public:
    virtual ~TTrayService() = default;
    // Whether the desktop shows notification-area icons at all.
    virtual bool Available() = 0;
    virtual bool Add(const win::NOTIFYICONDATA& data) = 0;
    virtual bool Modify(const win::NOTIFYICONDATA& data) = 0;
    virtual bool Delete(const win::NOTIFYICONDATA& data) = 0;

protected:
    // Sends the icon's window the mouse messages of action, as the shell does: a click is
    // a press and a release, a double click the double-click message and a release.
    static void Deliver(const win::NOTIFYICONDATA& data, TTrayAction action);
};

// The service in use: the desktop's system tray unless replaced.
TTrayService& TrayService();
// Installs another service (nullptr: the desktop's) and returns the one it replaces.
std::unique_ptr<TTrayService> SetTrayService(std::unique_ptr<TTrayService> service);
