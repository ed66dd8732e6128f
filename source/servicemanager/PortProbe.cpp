/*
 * Tells whether a port is taken by trying to bind a short-lived socket to it, which is closed
 * again at once.
 */
#include "servicemanager/PortProbe.h"

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace senvara::servicemanager {

namespace {

bool BindFails(int type, int port, bool reuseAddress)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    // Used for TCP only: on UDP, address reuse could let the bind succeed beside another socket
    // that also allows it, and hide that the port is taken.
    if (reuseAddress) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    const bool fails = ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0;
    ::close(fd);
    return fails;
}

} // namespace

bool IsTcpPortBusy(int port)
{
    return BindFails(SOCK_STREAM, port, true);
}

bool IsUdpPortBusy(int port)
{
    return BindFails(SOCK_DGRAM, port, false);
}

} // namespace senvara::servicemanager
