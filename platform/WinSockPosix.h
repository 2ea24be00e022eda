// The system's socket headers, for the two sources that make the sockets library
// (WinSock.cpp, WinSockNames.cpp) and for no one else.
//
// The system headers define some of the windowing sockets' names (AF_INET, SOL_SOCKET,
// FIONREAD, ...) as macros with other values, so their values are taken here first and
// the macros dropped: include this before WinSock.h.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace posix {
constexpr int kAfInet = AF_INET;
constexpr int kSockStream = SOCK_STREAM;
constexpr int kSockDgram = SOCK_DGRAM;
constexpr int kSolSocket = SOL_SOCKET;
constexpr int kSoReuseAddr = SO_REUSEADDR;
constexpr int kSoKeepAlive = SO_KEEPALIVE;
constexpr int kSoBroadcast = SO_BROADCAST;
constexpr int kSoLinger = SO_LINGER;
constexpr int kSoOobInline = SO_OOBINLINE;
constexpr int kSoSndBuf = SO_SNDBUF;
constexpr int kSoRcvBuf = SO_RCVBUF;
constexpr int kSoError = SO_ERROR;
constexpr int kTcpNoDelay = TCP_NODELAY;
constexpr int kMsgOob = MSG_OOB;
constexpr int kMsgPeek = MSG_PEEK;
constexpr unsigned long kFionRead = FIONREAD;
constexpr int kIpProtoTcp = IPPROTO_TCP;
using SockAddr = ::sockaddr;
using SockAddrIn = ::sockaddr_in;
using Linger = ::linger;
}  // namespace posix

#undef AF_INET
#undef SOCK_STREAM
#undef SOCK_DGRAM
#undef IPPROTO_TCP
#undef IPPROTO_UDP
#undef SOL_SOCKET
#undef SO_REUSEADDR
#undef SO_KEEPALIVE
#undef SO_BROADCAST
#undef SO_LINGER
#undef SO_OOBINLINE
#undef SO_SNDBUF
#undef SO_RCVBUF
#undef SO_ERROR
#undef TCP_NODELAY
#undef MSG_OOB
#undef MSG_PEEK
#undef FIONREAD
#undef FIONBIO
#undef SOMAXCONN
#undef INADDR_ANY
#undef INADDR_NONE
#undef h_addr
#undef htons
#undef ntohs
#undef htonl
#undef ntohl
