/*
 * Binds the sockets library's functions at run time. One process-wide instance holds the module
 * handle and a count of holds: Load and Unload change the count, and only the first hold loads the
 * module and only the last frees it. Each wrapper looks its entry point up by name through Bind on
 * every call, with no caching, and forwards its arguments unchanged. Bind refuses while no module
 * is loaded, so every wrapper except inet_addr needs an earlier Load. All failures are raised as
 * EWinsockDLLError.
 */
#include "mail/agwsock.h"

#include "mail/MailStrings.h"
#include "platform/WinsockLibrary.h"

// A function-local static is built on the first call and destroyed at program exit, when the
// destructor frees any module still held.
TblWinsock& TblWinsock::Instance() {
    static TblWinsock instance;
    return instance;
}

// After the last Unload m_module is 0, so a module freed there is not freed a second time here.
TblWinsock::~TblWinsock() {
    if (m_module != 0) win::FreeLibrary(m_module);
}

void TblWinsock::Load() {
    // Only the first hold loads. A failed load throws before the increment, so the count stays 0
    // and the next Load tries again.
    if (m_holds == 0) {
        win::RegisterWinsockLibrary();
        m_module = win::LoadLibrary(win::kWinsockLibraryName);
        if (m_module == 0) throw EWinsockDLLError(LoadMailString(sWinsockNotFound));
    }
    ++m_holds;
}

void TblWinsock::Unload() {
    // An Unload with no holds does nothing, so extra calls cannot drive the count below zero. With
    // 2 holds, one Unload leaves 1 and returns; the next brings it to 0, frees the module and
    // clears the handle, so Loaded turns false.
    if (m_holds == 0 || --m_holds > 0) return;
    win::FreeLibrary(m_module);
    m_module = 0;
}

win::FARPROC TblWinsock::Bind(const char* name) {
    // Tests the handle rather than the count, so after the last Unload every wrapper throws
    // instead of calling into a freed module.
    if (!Loaded()) throw EWinsockDLLError(LoadMailString(sWinsockNotLoaded));
    win::FARPROC entry = win::GetProcAddress(m_module, name);
    if (!entry) throw EWinsockDLLError(Format(LoadMailString(sFunctionNotFound).c_str(), name));
    return entry;
}

int TblWinsock::closesocket(win::SOCKET s) {
    // BindAs casts the found address to the function type taken from the library's own
    // declaration, so arguments and result pass straight through.
    return BindAs<decltype(win::closesocket)>("closesocket")(s);
}

int TblWinsock::connect(win::SOCKET s, const win::sockaddr* address, int length) {
    return BindAs<decltype(win::connect)>("connect")(s, address, length);
}

win::u_short TblWinsock::htons(win::u_short value) {
    return BindAs<decltype(win::htons)>("htons")(value);
}

win::u_long TblWinsock::inet_addr(const char* text) {
    // Looked up without the loaded test: a host name can be tried as an address
    // before anything else is needed.
    win::RegisterWinsockLibrary();
    // This LoadLibrary adds a reference of its own, which is dropped on both the failure and the
    // success path below, so m_module and m_holds are left untouched.
    win::HMODULE module = win::LoadLibrary(win::kWinsockLibraryName);
    auto* entry = reinterpret_cast<decltype(win::inet_addr)*>(win::GetProcAddress(module, "inet_addr"));
    if (!entry) {
        win::FreeLibrary(module);
        throw EWinsockDLLError(Format(LoadMailString(sFunctionNotFound).c_str(), "inet_addr"));
    }
    win::u_long address = entry(text);
    win::FreeLibrary(module);
    return address;
}

int TblWinsock::recv(win::SOCKET s, char* buffer, int length, int flags) {
    return BindAs<decltype(win::recv)>("recv")(s, buffer, length, flags);
}

int TblWinsock::send(win::SOCKET s, const char* buffer, int length, int flags) {
    return BindAs<decltype(win::send)>("send")(s, buffer, length, flags);
}

int TblWinsock::setsockopt(win::SOCKET s, int level, int name, const char* value, int length) {
    return BindAs<decltype(win::setsockopt)>("setsockopt")(s, level, name, value, length);
}

win::SOCKET TblWinsock::socket(int family, int type, int protocol) {
    return BindAs<decltype(win::socket)>("socket")(family, type, protocol);
}

win::hostent* TblWinsock::gethostbyname(const char* name) {
    return BindAs<decltype(win::gethostbyname)>("gethostbyname")(name);
}

int TblWinsock::gethostname(char* name, int length) {
    return BindAs<int(char*, int)>("gethostname")(name, length);
}

win::servent* TblWinsock::getservbyname(const char* name, const char* protocol) {
    return BindAs<decltype(win::getservbyname)>("getservbyname")(name, protocol);
}

int TblWinsock::WSAStartup(win::WORD version, win::WSADATA* data) {
    return BindAs<decltype(win::WSAStartup)>("WSAStartup")(version, data);
}

int TblWinsock::WSACleanup() {
    return BindAs<decltype(win::WSACleanup)>("WSACleanup")();
}

int TblWinsock::WSAGetLastError() {
    return BindAs<decltype(win::WSAGetLastError)>("WSAGetLastError")();
}

win::BOOL TblWinsock::WSAIsBlocking() {
    return BindAs<win::BOOL()>("WSAIsBlocking")();
}

int TblWinsock::WSACancelBlockingCall() {
    return BindAs<int()>("WSACancelBlockingCall")();
}

win::HANDLE TblWinsock::WSAAsyncGetServByName(win::HWND window, win::UINT message,
                                              const char* name, const char* protocol,
                                              char* buffer, int length) {
    using F = win::HANDLE(win::HWND, win::UINT, const char*, const char*, char*, int);
    return BindAs<F>("WSAAsyncGetServByName")(window, message, name, protocol, buffer, length);
}

win::HANDLE TblWinsock::WSAAsyncGetHostByName(win::HWND window, win::UINT message,
                                              const char* name, char* buffer, int length) {
    return BindAs<decltype(win::WSAAsyncGetHostByName)>("WSAAsyncGetHostByName")(
        window, message, name, buffer, length);
}

int TblWinsock::WSACancelAsyncRequest(win::HANDLE task) {
    return BindAs<decltype(win::WSACancelAsyncRequest)>("WSACancelAsyncRequest")(task);
}

int TblWinsock::WSAAsyncSelect(win::SOCKET s, win::HWND window, win::UINT message, long events) {
    return BindAs<decltype(win::WSAAsyncSelect)>("WSAAsyncSelect")(s, window, message, events);
}
