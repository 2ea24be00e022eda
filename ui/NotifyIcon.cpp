/*
 * Maps the shell's notification-icon calls onto the desktop's system tray. Shell_NotifyIcon
 * forwards add, modify and delete to the installed TTrayService, which by default keeps one
 * QSystemTrayIcon per (window, id) key. Apply copies the flagged fields into the toolkit icon and
 * into a stored record. A tray activation is looked up again by key and, if that icon has a
 * callback message, is passed to Deliver, which sends the window the mouse messages the action
 * makes. The service sits in a function-local static that SetTrayService can swap.
 */
#include "ui/NotifyIcon.h"

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <map>
#include <utility>

#include "platform/Messages.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/QtText.h"

namespace {

// The desktop's tray: one toolkit tray icon for each icon added.
class TSystemTrayService : public TTrayService {
public:
    bool Available() override {
        EnsureApplication();
        return QSystemTrayIcon::isSystemTrayAvailable();
    }

    bool Add(const win::NOTIFYICONDATA& data) override {
        // Fails without a tray or for a key already added, so a second NIM_ADD for the same window
        // and id leaves the first icon as it was.
        if (!Available() || m_icons.count(Key(data))) return false;
        Entry& entry = m_icons[Key(data)];
        entry.tray = std::make_unique<QSystemTrayIcon>();
        Apply(entry, data);
        // The lambda holds the key rather than the entry and looks the icon up again on each
        // activation; erasing the entry destroys its tray icon and with it this connection.
        QObject::connect(entry.tray.get(), &QSystemTrayIcon::activated,
                         [this, key = Key(data)](QSystemTrayIcon::ActivationReason reason) {
                             Activated(key, reason);
                         });
        entry.tray->show();
        return true;
    }

    bool Modify(const win::NOTIFYICONDATA& data) override {
        auto it = m_icons.find(Key(data));
        if (it == m_icons.end()) return false;
        Apply(it->second, data);
        return true;
    }

    bool Delete(const win::NOTIFYICONDATA& data) override {
        // Erasing the entry destroys its QSystemTrayIcon, which takes the icon off the tray.
        return m_icons.erase(Key(data)) > 0;
    }

private:
    using TKey = std::pair<win::HWND, win::UINT>;
    // The toolkit icon plus a record of every field set so far, which Activated reads for the
    // callback message.
    struct Entry {
        std::unique_ptr<QSystemTrayIcon> tray;
        win::NOTIFYICONDATA data;  // hIcon is not kept: the tray holds its own copy
    };

    static TKey Key(const win::NOTIFYICONDATA& data) { return {data.hWnd, data.uID}; }

    // Only fields whose flag is set change, but the stored flags accumulate: once NIF_MESSAGE has
    // been given, a later Modify without it keeps the old callback message, and activations are
    // still delivered. NIF_ICON with a null or empty icon clears the image.
    static void Apply(Entry& entry, const win::NOTIFYICONDATA& data) {
        if (data.uFlags & win::NIF_MESSAGE) entry.data.uCallbackMessage = data.uCallbackMessage;
        if (data.uFlags & win::NIF_ICON)
            entry.tray->setIcon(data.hIcon && !data.hIcon->Empty()
                                    ? QIcon(QPixmap::fromImage(data.hIcon->ToQImage()))
                                    : QIcon());
        if (data.uFlags & win::NIF_TIP) entry.tray->setToolTip(ToQString(data.szTip));
        entry.data.hWnd = data.hWnd;
        entry.data.uID = data.uID;
        entry.data.uFlags |= data.uFlags;
    }

    void Activated(const TKey& key, QSystemTrayIcon::ActivationReason reason) {
        auto it = m_icons.find(key);
        // An icon that was never given a callback message reports no activations.
        if (it == m_icons.end() || !(it->second.data.uFlags & win::NIF_MESSAGE)) return;
        switch (reason) {
        case QSystemTrayIcon::Trigger: Deliver(it->second.data, TTrayAction::Click); break;
        case QSystemTrayIcon::DoubleClick: Deliver(it->second.data, TTrayAction::DoubleClick); break;
        case QSystemTrayIcon::Context: Deliver(it->second.data, TTrayAction::ContextMenu); break;
        case QSystemTrayIcon::MiddleClick: Deliver(it->second.data, TTrayAction::MiddleClick); break;
        // Any other reason, such as Unknown, is dropped.
        default: break;
        }
    }

    std::map<TKey, Entry> m_icons;
};

std::unique_ptr<TTrayService>& Service() {
    // Created on first use; returning the pointer by reference lets SetTrayService replace it in
    // place.
    static std::unique_ptr<TTrayService> service = std::make_unique<TSystemTrayService>();
    return service;
}

}  // namespace

// Example: a double click on icon id 3 sends the window its callback message twice, with wParam 3:
// first with lParam WM_LBUTTONDBLCLK, then with WM_LBUTTONUP.
void TTrayService::Deliver(const win::NOTIFYICONDATA& data, TTrayAction action) {
    win::UINT first = 0, second = 0;
    switch (action) {
    case TTrayAction::Click: first = win::WM_LBUTTONDOWN, second = win::WM_LBUTTONUP; break;
    case TTrayAction::DoubleClick: first = win::WM_LBUTTONDBLCLK, second = win::WM_LBUTTONUP; break;
    case TTrayAction::ContextMenu: first = win::WM_RBUTTONDOWN, second = win::WM_RBUTTONUP; break;
    case TTrayAction::MiddleClick: first = win::WM_MBUTTONDOWN, second = win::WM_MBUTTONUP; break;
    }
    // The window may go while the first message is handled (the program quits from it).
    for (win::UINT mouse : {first, second})
        if (win::IsWindow(data.hWnd)) win::SendMessage(data.hWnd, data.uCallbackMessage, data.uID, mouse);
}

TTrayService& TrayService() {
    return *Service();
}

std::unique_ptr<TTrayService> SetTrayService(std::unique_ptr<TTrayService> service) {
    // The old service is moved out before the new one goes in, so the caller also gets the system
    // service back when that was in use. Passing nullptr installs a fresh system tray service that
    // has no icons.
    std::unique_ptr<TTrayService> old = std::move(Service());
    Service() = service ? std::move(service) : std::make_unique<TSystemTrayService>();
    return old;
}

namespace win {

bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
    // A null record or an unknown message number is refused with false.
    if (!data) return false;
    switch (message) {
    case NIM_ADD: return TrayService().Add(*data);
    case NIM_MODIFY: return TrayService().Modify(*data);
    case NIM_DELETE: return TrayService().Delete(*data);
    default: return false;
    }
}

}  // namespace win
