/*
 * Checks its arguments and the start-up count before anything else, setting the error for
 * WSAGetLastError and returning SOCKET_ERROR or a 0 handle. The service look-up runs getservbyname
 * on the calling thread and copies that per-thread result into the caller's buffer with
 * LayOutService. It posts the reply before returning, so the window gets it on a later pass of the
 * message loop, after the caller already holds the handle. The blocking hooks only report that no
 * call is in progress.
 */
#include "platform/WinSockLookup.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/Messages.h"

namespace win {

namespace {
// Service look-up handles start far above those of the host look-ups, which count from 1.
HANDLE g_nextServiceTask = 0x40000000;

// Lays a servent and its strings out in buffer; returns the bytes needed.
int LayOutService(const servent& entry, char* buffer, int bufferLength) {
    // The layout is the servent record, one null alias pointer, the name, then the protocol. For
    // "http" and "tcp" on a 64-bit build that is 32 + 8 + 5 + 4 = 49 bytes.
    std::size_t nameLength = std::strlen(entry.s_name) + 1;
    std::size_t protoLength = std::strlen(entry.s_proto) + 1;
    std::size_t aliasesAt = sizeof(servent);
    std::size_t nameAt = aliasesAt + sizeof(char*);
    std::size_t protoAt = nameAt + nameLength;
    std::size_t needed = protoAt + protoLength;
    // When the entry does not fit, nothing is written; the caller spots this because needed
    // exceeds bufferLength.
    if (needed > static_cast<std::size_t>(bufferLength)) return static_cast<int>(needed);
    servent out{};
    out.s_aliases = reinterpret_cast<char**>(buffer + aliasesAt);
    out.s_name = buffer + nameAt;
    out.s_proto = buffer + protoAt;
    out.s_port = entry.s_port;
    char* noAlias = nullptr;
    // Everything is copied in with memcpy, so the caller's char buffer need not be aligned for a
    // servent or a pointer.
    std::memcpy(buffer, &out, sizeof out);
    std::memcpy(buffer + aliasesAt, &noAlias, sizeof noAlias);
    std::memcpy(buffer + nameAt, entry.s_name, nameLength);
    std::memcpy(buffer + protoAt, entry.s_proto, protoLength);
    return static_cast<int>(needed);
}
}  // namespace

int gethostname(char* name, int length) {
    if (!name || length <= 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    if (WSAStartupCount() <= 0) {
        WSASetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    // The system truncates silently; a name that does not fit is an error here.
    std::string host(kHostNameBufferSize, '\0');
    if (::gethostname(&host[0], host.size()) != 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    // Trims the string to the first 0, so host.size() is the name's real length.
    host.resize(std::strlen(host.c_str()));
    // A name such as "pc1" needs 4 bytes, so a length of 3 fails here.
    if (host.size() + 1 > static_cast<std::size_t>(length)) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    std::memcpy(name, host.c_str(), host.size() + 1);
    return 0;
}

HANDLE WSAAsyncGetServByName(HWND window, UINT message, const char* name,
                             const char* protocol, char* buffer, int bufferLength) {
    if (WSAStartupCount() <= 0) {
        WSASetLastError(WSANOTINITIALISED);
        return 0;
    }
    if (!name || !buffer || bufferLength <= 0 || !IsWindow(window)) {
        WSASetLastError(WSAEFAULT);
        return 0;
    }
    // The handle is taken before the look-up, so a look-up that fails still uses one up and still
    // posts a reply.
    HANDLE handle = g_nextServiceTask++;
    int error = 0;
    int needed = 0;
    if (servent* entry = getservbyname(name, protocol)) {
        needed = LayOutService(*entry, buffer, bufferLength);
        // The reply still carries the needed length, so the caller can retry with a buffer that
        // large.
        if (needed > bufferLength) error = WSAENOBUFS;
    } else {
        error = WSANO_DATA;
    }
    PostMessage(window, message, handle,
                WSAMAKEASYNCREPLY(static_cast<WORD>(needed), static_cast<WORD>(error)));
    return handle;
}

BOOL WSAIsBlocking() {
    return 0;
}

int WSACancelBlockingCall() {
    WSASetLastError(WSAEINVAL);
    return SOCKET_ERROR;
}

}  // namespace win
