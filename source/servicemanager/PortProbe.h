#pragma once
// Whether a port is taken on this machine: a socket of the kind is bound to the port on all interfaces.
namespace senvara::servicemanager {

// True when a program listens on the TCP port (or the socket cannot be made). Connections of the past that the
// system still keeps waiting (TIME_WAIT) do not count: the server could bind the port.
bool IsTcpPortBusy(int port);
// True when a socket is bound to the UDP port (or the socket cannot be made).
bool IsUdpPortBusy(int port);

} // namespace senvara::servicemanager
