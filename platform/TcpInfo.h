// What the kernel counts of a TCP connection, by its descriptor: for the sockets layer
// (WinSock.cpp), apart from it because the kernel's own header of these counts and the C
// library's header that the sockets layer uses cannot be included together.
#pragma once

namespace win {

// The bytes the connection's peer has taken of what was sent (acknowledged) and sent
// itself, since the connection was made; -1 when the system cannot tell.
long long TcpBytesMoved(int fd);

}  // namespace win
