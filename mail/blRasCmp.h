// TblRas: opens, or reuses, a dial-up connection before a client socket connects
// (TblSocket::Open calls Dial when its RAS property is set) and hangs up what it dialled
// when the socket closes (TblSocket::Close calls Cancel). Dialling blocks like the
// socket: it pumps the message queue until the dial-up service reports the connection,
// an error, a cancel or the end of its countdown.
//
// The dial-up service is reached through a TRasProvider. The machine's default
// provider has no phonebook entries and no connections, which is what a system
// without dial-up networking looks like: the component then does nothing, as it does
// where the service's library is missing. Tests install a scripted provider.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mail/MailWindow.h"
#include "mail/agtypes.h"
#include "platform/WinTypes.h"

using HRASCONN = std::intptr_t;
constexpr HRASCONN kNoRasConnection = -1;

// Connection states reported while dialling (wParam of the dial event).
constexpr win::UINT RASCS_OpenPort = 0;
constexpr win::UINT RASCS_Connected = 0x2000;

struct TRasDialParams {
    std::string EntryName;
    std::string PhoneNumber;
    std::string CallbackNumber;
    std::string UserName;
    std::string Password;
    std::string Domain;
};

struct TRasConnection {
    HRASCONN Handle = kNoRasConnection;
    std::string EntryName;
};

// The dial-up service. Results are RAS error codes, 0 for success.
class TRasProvider {
public:
    enum class TLookup { lkFound, lkFailed, lkMissing };

    virtual ~TRasProvider() = default;

    virtual win::DWORD EnumEntries(std::vector<std::string>& names);
    // false: the service cannot list connections.
    virtual bool CanEnumConnections() const;
    virtual win::DWORD EnumConnections(std::vector<TRasConnection>& connections);
    // The connection's IP address ("" when it has none).
    virtual win::DWORD GetIpAddress(HRASCONN connection, std::string& address);
    // false: the service cannot dial (its dial calls are missing).
    virtual bool CanDial() const;
    virtual win::DWORD GetEntryDialParams(TRasDialParams& params, bool& passwordReturned);
    virtual win::DWORD SetEntryDialParams(const TRasDialParams& params, bool removePassword);
    // Starts dialling; progress goes to window as message (wParam = state, lParam = error).
    virtual win::DWORD Dial(const TRasDialParams& params, win::HWND window, win::UINT message,
                            HRASCONN& connection);
    // false: the service cannot hang up.
    virtual bool CanHangUp() const;
    virtual win::DWORD HangUp(HRASCONN connection);
    virtual TLookup ErrorString(win::DWORD code, std::string& text);
    // The service's text with the given string id ("" when it has none).
    virtual std::string StatusText(int id);
    // Minimises the service's dialling window once connected.
    virtual void MinimizeDialWindow();
};

// The provider that components created from now on use; null restores the default.
void SetRasProvider(std::shared_ptr<TRasProvider> provider);

// A failure reported by the dial-up service; the message is the service's text for
// the code, "RAS error no <code>" when it has none, empty without a service.
class ERASError : public Exception {
public:
    ERASError(TRasProvider& provider, win::DWORD code);
    win::DWORD Code() const { return m_code; }

private:
    static std::string TextOf(TRasProvider& provider, win::DWORD code);
    win::DWORD m_code;
};

using TRASNotifyEvent = std::function<void(TObject* sender, const std::string& rasStatusStr)>;

class TblRas : public TComponent {
public:
    explicit TblRas(TComponent* owner);
    ~TblRas() override;

    const std::string& Service() const { return m_service; }
    void SetService(const std::string& service);
    bool ForceService() const { return m_forceService; }
    void SetForceService(bool value) { m_forceService = value; }
    bool MinimizeAtConnect() const { return m_minimizeAtConnect; }
    void SetMinimizeAtConnect(bool value) { m_minimizeAtConnect = value; }
    const std::string& Password() const { return m_password; }
    void SetPassword(const std::string& value) { m_password = value; }
    const std::string& UserName() const { return m_userName; }
    void SetUserName(const std::string& value) { m_userName = value; }
    bool RemovePassword() const { return m_removePassword; }
    void SetRemovePassword(bool value) { m_removePassword = value; }
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int seconds) { m_timeOut = seconds; }

    // The phonebook's entry names, read anew.
    const std::vector<std::string>& Entries();
    HRASCONN Connection() const { return m_connection; }
    bool DialConnected() const { return m_dialConnected; }
    bool DialedHere() const { return m_dialedHere; }
    bool DialFailed() const { return m_dialFailed; }
    bool CanceledByUser() const { return m_canceledByUser; }

    // Takes a connection of Service (or, without ForceService, any with an IP address)
    // that is up already; true when one was taken.
    bool FindConnection();
    void Dial();
    void HangUp();
    void Cancel();

    TRASNotifyEvent OnStatusChange;
    TNotifyEvent OnDisconnected;

private:
    bool HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void DialAndWait();
    void StartCountdown();
    void StopCountdown();

    std::shared_ptr<TRasProvider> m_provider;
    std::unique_ptr<TMailWindow> m_window;
    win::UINT m_dialEventMessage = 0;
    std::string m_service;
    bool m_forceService = true;
    bool m_minimizeAtConnect = false;
    std::string m_password;
    std::string m_userName;
    bool m_removePassword = true;
    int m_timeOut = 120;
    HRASCONN m_connection = kNoRasConnection;
    std::vector<std::string> m_entries;
    win::DWORD m_lastError = 0;
    int m_countdown = 0;
    bool m_countdownRunning = false;
    bool m_dialConnected = false;
    bool m_dialCanceled = false;
    bool m_dialExpired = false;
    bool m_dialedHere = false;
    bool m_dialFailed = false;
    bool m_canceledByUser = false;
};
