/*
 * Publishes the sockets functions under their exported names as a built-in library called
 * kWinsockLibraryName, so that looking a name up through the library layer yields the process's
 * own implementation. RegisterWinsockLibrary builds one table of name and entry pairs and hands it
 * to RegisterBuiltinLibrary once, however often and from however many threads it is called.
 */
#include "platform/WinsockLibrary.h"

#include <mutex>

#include "platform/Library.h"
#include "platform/WinSock.h"
#include "platform/WinSockLookup.h"

namespace win {

const char* const kWinsockLibraryName = "wsock32.dll";

namespace {
// Casts any function pointer to FARPROC so that entries of different signatures fit one table;
// whoever fetches an entry must cast it back to that function's own type before calling it.
template <typename F>
FARPROC Entry(F* function) {
    return reinterpret_cast<FARPROC>(function);
}
}  // namespace

void RegisterWinsockLibrary() {
    // With call_once, concurrent first calls register once: one runs the lambda and the others
    // wait until it has returned.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBuiltinLibrary(kWinsockLibraryName, ProcTable{
            {"accept", Entry(&accept)},
            {"bind", Entry(&bind)},
            {"closesocket", Entry(&closesocket)},
            {"connect", Entry(&connect)},
            {"getpeername", Entry(&getpeername)},
            {"getsockname", Entry(&getsockname)},
            {"getsockopt", Entry(&getsockopt)},
            {"htonl", Entry(&htonl)},
            {"htons", Entry(&htons)},
            {"inet_addr", Entry(&inet_addr)},
            {"inet_ntoa", Entry(&inet_ntoa)},
            {"ioctlsocket", Entry(&ioctlsocket)},
            {"listen", Entry(&listen)},
            {"ntohl", Entry(&ntohl)},
            {"ntohs", Entry(&ntohs)},
            {"recv", Entry(&recv)},
            {"recvfrom", Entry(&recvfrom)},
            {"send", Entry(&send)},
            {"sendto", Entry(&sendto)},
            {"setsockopt", Entry(&setsockopt)},
            {"shutdown", Entry(&shutdown)},
            {"socket", Entry(&socket)},
            {"gethostbyname", Entry(&gethostbyname)},
            {"gethostname", Entry(&gethostname)},
            {"getprotobyname", Entry(&getprotobyname)},
            {"getservbyname", Entry(&getservbyname)},
            {"WSAStartup", Entry(&WSAStartup)},
            {"WSACleanup", Entry(&WSACleanup)},
            {"WSAGetLastError", Entry(&WSAGetLastError)},
            {"WSASetLastError", Entry(&WSASetLastError)},
            {"WSAIsBlocking", Entry(&WSAIsBlocking)},
            {"WSACancelBlockingCall", Entry(&WSACancelBlockingCall)},
            {"WSAAsyncGetHostByName", Entry(&WSAAsyncGetHostByName)},
            {"WSAAsyncGetServByName", Entry(&WSAAsyncGetServByName)},
            {"WSACancelAsyncRequest", Entry(&WSACancelAsyncRequest)},
            {"WSAAsyncSelect", Entry(&WSAAsyncSelect)},
        });
    });
}

}  // namespace win
