// UDP port probes and endpoint texts for the online-play dialogs. A probe only
// binds a socket and closes it again; nothing is sent or received.
#pragma once

#include <cstddef>

constexpr int kLauncherUdpDefaultPort = 7777;
constexpr int kLauncherUdpDefaultSpan = 32;
constexpr int kLauncherUdpGuestFirst = 7778;
constexpr int kLauncherUdpGuestLast = 7809;

// The socket layer needs no start-up on POSIX; kept for the callers' form.
int dud_net_startup();
// 1 when an IPv4 UDP socket can be bound to 0.0.0.0 at the port.
int launcher_udp_port_available(int port);
// The first bindable port from start upward (at most span of them), or -1.
int launcher_udp_find_free_port(int start, int span);
// 0 with "0.0.0.0:<port>" for the first bindable guest port; -1 otherwise.
int launcher_udp_prepare_guest_bind(char* out, size_t size);
// The port after the last ':' of "host:port", or 7777.
int launcher_endpoint_port(const char* endpoint);
// Rewrites the text as host ":" port; 0 when done, -1 otherwise.
int launcher_endpoint_set_port(char* endpoint, size_t size, int port);
