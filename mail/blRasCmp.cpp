#include "mail/blRasCmp.h"

#include <algorithm>

#include "mail/MailHost.h"
#include "ui/Dialogs.h"
#include "mail/MailStrings.h"
#include "platform/Messages.h"
#include "platform/RegisteredMessages.h"

namespace {

// Id of the hidden window's one-second countdown timer.
constexpr win::UINT_PTR kCountdownTimer = 1;
// Any nonzero result counts as an error in TblRas, so the default provider's unsupported calls
// fail through it.
constexpr win::DWORD kNotAvailable = 1;

// Stays empty until SetRasProvider is called; the TblRas constructor then falls back to a fresh
// default provider.
std::shared_ptr<TRasProvider>& CurrentProvider() {
    static std::shared_ptr<TRasProvider> provider;
    return provider;
}

// The string id of the service's text for a connection state.
int StatusTextId(win::UINT state) {
    // Several states share one id. Any state not listed gives 0, which is passed to StatusText
    // like any other id.
    switch (state) {
        case 0: return 120;
        case 2: case 3: case 4: return 122;
        case 5: case 19: return 124;
        case 14: return 131;
        case 21: return 128;
        case RASCS_Connected: return 129;
        default: return 0;
    }
}

}  // namespace

win::DWORD TRasProvider::EnumEntries(std::vector<std::string>& names) {
    names.clear();
    return 0;
}
// Reports that it can list connections but returns an empty list, so FindConnection runs and finds
// nothing.
bool TRasProvider::CanEnumConnections() const { return true; }
win::DWORD TRasProvider::EnumConnections(std::vector<TRasConnection>& connections) {
    connections.clear();
    return 0;
}
win::DWORD TRasProvider::GetIpAddress(HRASCONN, std::string& address) {
    address.clear();
    return 0;
}
// Returning false makes Dial return without raising when no connection is found and a service is
// set.
bool TRasProvider::CanDial() const { return false; }
win::DWORD TRasProvider::GetEntryDialParams(TRasDialParams&, bool& passwordReturned) {
    passwordReturned = false;
    return kNotAvailable;
}
win::DWORD TRasProvider::SetEntryDialParams(const TRasDialParams&, bool) { return kNotAvailable; }
win::DWORD TRasProvider::Dial(const TRasDialParams&, win::HWND, win::UINT, HRASCONN& connection) {
    connection = kNoRasConnection;
    return kNotAvailable;
}
bool TRasProvider::CanHangUp() const { return false; }
win::DWORD TRasProvider::HangUp(HRASCONN) { return 0; }
// lkMissing gives ERASError an empty message.
TRasProvider::TLookup TRasProvider::ErrorString(win::DWORD, std::string& text) {
    text.clear();
    return TLookup::lkMissing;
}
std::string TRasProvider::StatusText(int) { return std::string(); }
void TRasProvider::MinimizeDialWindow() {}

void SetRasProvider(std::shared_ptr<TRasProvider> provider) {
    CurrentProvider() = std::move(provider);
}

ERASError::ERASError(TRasProvider& provider, win::DWORD code)
    : Exception(TextOf(provider, code)), m_code(code) {}

std::string ERASError::TextOf(TRasProvider& provider, win::DWORD code) {
    std::string text;
    switch (provider.ErrorString(code, text)) {
        case TRasProvider::TLookup::lkFound: return text;
        // For example, code 5 with a failed lookup gives "RAS error no 5".
        case TRasProvider::TLookup::lkFailed: return "RAS error no " + std::to_string(code);
        case TRasProvider::TLookup::lkMissing: break;
    }
    return std::string();
}

// The provider is captured here, so a later SetRasProvider does not affect components that already
// exist. The window passes its messages to HandleMessage.
TblRas::TblRas(TComponent* owner)
    : TComponent(owner),
      m_provider(CurrentProvider() ? CurrentProvider() : std::make_shared<TRasProvider>()),
      m_window(std::make_unique<TMailWindow>(
          [this](win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
              return HandleMessage(message, wParam, lParam);
          })),
      m_dialEventMessage(win::RegisterWindowMessage("RASDIALEVENT")) {
    // Fills the entry cache, or records the enumeration error in m_lastError.
    Entries();
}

TblRas::~TblRas() {
    // Kills the timer if the component is destroyed during a countdown; the window member is
    // destroyed only after this body.
    StopCountdown();
}

const std::vector<std::string>& TblRas::Entries() {
    // Cleared first, so a failed enumeration leaves an empty list rather than stale names.
    m_entries.clear();
    std::vector<std::string> names;
    win::DWORD error = m_provider->EnumEntries(names);
    if (error != 0) m_lastError = error;
    else m_entries = names;
    return m_entries;
}

void TblRas::SetService(const std::string& service) {
    // An empty name clears the service without reading the phonebook. An unknown name also clears
    // it, but an empty phonebook keeps the earlier service.
    if (service.empty()) {
        m_service.clear();
        return;
    }
    const std::vector<std::string>& entries = Entries();
    if (entries.empty()) {
        ShowMessage("Unable to detect\rRAS on your system.");
        return;
    }
    if (std::find(entries.begin(), entries.end(), service) == entries.end()) {
        ShowMessage("Invalid service name:\rPlease check your settings on the "
                      "\"communications-tab\" in \"File/Settings\"");
        m_service.clear();
        return;
    }
    m_service = service;
}

bool TblRas::FindConnection() {
    if (!m_provider->CanEnumConnections()) return false;
    std::vector<TRasConnection> connections;
    if (win::DWORD error = m_provider->EnumConnections(connections)) throw ERASError(*m_provider, error);
    if (!m_service.empty()) {
        for (const TRasConnection& c : connections) {
            // A matching connection whose handle is already held is passed over, so this loop
            // returns true only on a different handle.
            if (c.EntryName == m_service && c.Handle != m_connection) {
                m_connection = c.Handle;
                return true;
            }
        }
    }
    // With ForceService off, the first listed connection that has a non-empty IP address is taken.
    if (!m_forceService) {
        for (const TRasConnection& c : connections) {
            std::string address;
            if (win::DWORD error = m_provider->GetIpAddress(c.Handle, address))
                throw ERASError(*m_provider, error);
            if (!address.empty()) {
                m_connection = c.Handle;
                return true;
            }
        }
    }
    return false;
}

void TblRas::Dial() {
    m_dialFailed = false;
    m_canceledByUser = false;
    // Both a found connection and an empty service count as connected but not dialled here, so
    // HangUp will leave that connection alone.
    if (FindConnection() || m_service.empty()) {
        m_dialConnected = true;
        m_dialedHere = false;
        return;
    }
    if (!m_provider->CanDial()) return;
    try {
        DialAndWait();
    } catch (...) {
        m_dialFailed = true;
        m_dialedHere = false;
        try {
            HangUp();
            Cancel();
        } catch (...) {
        }
        throw;
    }
}

void TblRas::DialAndWait() {
    m_connection = kNoRasConnection;
    m_dialConnected = false;
    m_dialCanceled = false;
    m_dialExpired = false;
    // An error of an earlier dial must not end this one before it starts.
    m_lastError = 0;

    TRasDialParams params;
    params.EntryName = m_service;
    bool passwordReturned = false;
    if (win::DWORD error = m_provider->GetEntryDialParams(params, passwordReturned))
        throw ERASError(*m_provider, error);
    std::string userName = Trim(m_userName);
    if (!userName.empty()) params.UserName = userName;
    // Only when the phonebook returned no password is m_password used and stored back, together
    // with the RemovePassword choice.
    if (!passwordReturned) {
        params.Password = m_password;
        if (win::DWORD error = m_provider->SetEntryDialParams(params, m_removePassword))
            throw ERASError(*m_provider, error);
    }
    if (win::DWORD error = m_provider->Dial(params, m_window->Handle(), m_dialEventMessage, m_connection)) {
        // Releases any handle the failed Dial may have set before raising.
        HangUp();
        throw ERASError(*m_provider, error);
    }

    StartCountdown();
    auto over = [this] { return m_dialConnected || m_lastError != 0 || m_dialCanceled || m_dialExpired; };
    // HandleMessage sets the flags while MailProcessMessages drains the queue. The flags are
    // checked again before MailWaitMessage so the loop never sleeps after its end condition is
    // already met.
    while (!over()) {
        MailProcessMessages();
        if (!over()) MailWaitMessage();
    }
    StopCountdown();
    if (m_lastError != 0) {
        // Copied first because HangUp calls Entries, which may overwrite m_lastError. The error
        // outranks a cancel, and a cancel outranks expiry.
        win::DWORD error = m_lastError;
        HangUp();
        throw ERASError(*m_provider, error);
    }
    if (m_dialCanceled) {
        m_canceledByUser = true;
        throw ECanceledError(LoadMailString(sCanceled));
    }
    // Nothing is hung up here; Dial's handler does that.
    if (m_dialExpired) throw ETimedOutError(LoadMailString(sTimedOut));
    // Set only after success, and it is what allows HangUp to call the provider.
    m_dialedHere = true;
    if (m_minimizeAtConnect) m_provider->MinimizeDialWindow();
}

void TblRas::HangUp() {
    try {
        // The provider is asked to hang up only when it can, the phonebook is non-empty and this
        // component dialled. Its result and any exception, including one from OnDisconnected, are
        // ignored, and the state is always reset.
        if (m_provider->CanHangUp() && !Entries().empty() && m_dialedHere) {
            m_provider->HangUp(m_connection);
            if (OnDisconnected) OnDisconnected(this);
        }
    } catch (...) {
    }
    m_dialConnected = false;
    m_connection = kNoRasConnection;
}

void TblRas::Cancel() {
    HangUp();
    m_canceledByUser = true;
    // When this is called during the dial loop, the flag ends the wait with ECanceledError.
    m_dialCanceled = true;
}

void TblRas::StartCountdown() {
    m_countdown = m_timeOut;
    m_countdownRunning = true;
    // Counts m_timeOut ticks of 1000 ms each; 120 gives 120 ticks.
    win::SetTimer(m_window->Handle(), kCountdownTimer, 1000, nullptr);
}

void TblRas::StopCountdown() {
    if (!m_countdownRunning) return;
    m_countdownRunning = false;
    win::KillTimer(m_window->Handle(), kCountdownTimer);
}

bool TblRas::HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_TIMER) {
        // A time-out of 0 or less never expires. With 120, the 120th tick takes the counter from 1
        // to 0 and ends the wait.
        if (m_countdownRunning && m_countdown > 0 && --m_countdown == 0) m_dialExpired = true;
        return true;
    }
    // A message id of 0 means registration failed, so no message is treated as a dial event.
    if (message != m_dialEventMessage || m_dialEventMessage == 0) return false;
    // A handler's failure must not break the dial-up service's notification.
    try {
        win::UINT state = static_cast<win::UINT>(wParam);
        if (OnStatusChange) OnStatusChange(this, m_provider->StatusText(StatusTextId(state)));
        if (state == RASCS_Connected) m_dialConnected = true;
        // A nonzero lParam is the service's error code, and storing it ends the wait.
        if (lParam != 0) m_lastError = static_cast<win::DWORD>(lParam);
    } catch (...) {
    }
    return true;
}
