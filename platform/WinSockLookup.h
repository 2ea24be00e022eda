// The calls of the sockets library that WinSock.h leaves out and that a client bound
// to the library at run time uses: the local host name, a service look-up that
// completes with a window message, and the blocking-call hooks of the 1.1 interface
// (nothing here ever blocks, so there is never a blocking call to cancel).
#pragma once

#include "platform/WinSock.h"

namespace win {

// The machine's host name; WSAEFAULT when it does not fit in length bytes with its 0.
int gethostname(char* name, int length);

// Looks the service up at once and posts message to window with wParam = the returned
// handle and lParam = WSAMAKEASYNCREPLY(needed length, error); the entry is laid out in
// buffer (a servent followed by its strings). The system's service table is a local
// file, so the answer is ready before the call returns; the handles come from a range
// of their own, so WSACancelAsyncRequest never takes one for a host look-up.
HANDLE WSAAsyncGetServByName(HWND window, UINT message, const char* name,
                             const char* protocol, char* buffer, int bufferLength);

BOOL WSAIsBlocking();
// Always fails with WSAEINVAL: no blocking call is ever in progress.
int WSACancelBlockingCall();

}  // namespace win
