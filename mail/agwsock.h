// The sockets library bound at run time: one process-wide TblWinsock loads
// "wsock32.dll" and looks each function up by name on every call, so a program that
// never sets WinsockLoaded never touches the sockets. The library is loaded once for all
// and counts its holders (each TblSocket that sets WinsockLoaded holds one load): it is
// unloaded when the last one lets go, never from under a component that still uses it.
// Failures to load or bind raise EWinsockDLLError directly (no OnError). Used on the
// GUI thread only, as the components that use it are.
#pragma once

#include <string>

#include "platform/Library.h"
#include "platform/WinSock.h"
#include "ui/SysUtils.h"

class EWinsockDLLError : public Exception {
public:
    using Exception::Exception;
};

class TblWinsock {
public:
    static TblWinsock& Instance();

    // Takes one hold of the library, loading it for the first (57012 "Winsock not found"
    // when it cannot be loaded, and no hold is taken).
    void Load();
    // Lets go of one hold; the last one unloads the library.
    void Unload();
    bool Loaded() const { return m_module != 0; }

    int closesocket(win::SOCKET s);
    int connect(win::SOCKET s, const win::sockaddr* address, int length);
    win::u_short htons(win::u_short value);
    win::u_long inet_addr(const char* text);
    int recv(win::SOCKET s, char* buffer, int length, int flags);
    int send(win::SOCKET s, const char* buffer, int length, int flags);
    int setsockopt(win::SOCKET s, int level, int name, const char* value, int length);
    win::SOCKET socket(int family, int type, int protocol);
    win::hostent* gethostbyname(const char* name);
    int gethostname(char* name, int length);
    win::servent* getservbyname(const char* name, const char* protocol);
    int WSAStartup(win::WORD version, win::WSADATA* data);
    int WSACleanup();
    int WSAGetLastError();
    win::BOOL WSAIsBlocking();
    int WSACancelBlockingCall();
    win::HANDLE WSAAsyncGetServByName(win::HWND window, win::UINT message, const char* name,
                                      const char* protocol, char* buffer, int length);
    win::HANDLE WSAAsyncGetHostByName(win::HWND window, win::UINT message, const char* name,
                                      char* buffer, int length);
    int WSACancelAsyncRequest(win::HANDLE task);
    int WSAAsyncSelect(win::SOCKET s, win::HWND window, win::UINT message, long events);

    // The error and the event of an asynchronous reply.
    static win::WORD AsyncError(win::LPARAM lParam) { return win::HIWORD(static_cast<std::uintptr_t>(lParam)); }
    static win::WORD AsyncEvent(win::LPARAM lParam) { return win::LOWORD(static_cast<std::uintptr_t>(lParam)); }

    ~TblWinsock();

private:
    TblWinsock() = default;
    // The entry point name, or EWinsockDLLError 57011 / 57010.
    win::FARPROC Bind(const char* name);
    template <typename F>
    F* BindAs(const char* name) {
        return reinterpret_cast<F*>(Bind(name));
    }

    win::HMODULE m_module = 0;
    int m_holds = 0;
};
