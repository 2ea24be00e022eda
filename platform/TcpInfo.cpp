#include "platform/TcpInfo.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

namespace win {

long long TcpBytesMoved(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return -1;
    // An older kernel fills less of the structure: without these counts it cannot tell.
    if (length < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) return -1;
    return static_cast<long long>(info.tcpi_bytes_acked + info.tcpi_bytes_received);
}

}  // namespace win
