#include "launcher/online/launcher_udp_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int dud_net_startup() { return 0; }

// No SO_REUSEADDR: a port someone holds must read as taken.
static bool bindable(int port) {
  dud_net_startup();
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons((uint16_t)port);
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

static bool port_in_range(long port) { return port >= 1 && port <= 65535; }

int launcher_udp_port_available(int port) { return port_in_range(port) && bindable(port) ? 1 : 0; }

int launcher_udp_find_free_port(int start, int span) {
  if (!port_in_range(start)) start = kLauncherUdpDefaultPort;
  if (span <= 0) span = kLauncherUdpDefaultSpan;
  for (long port = start; port < (long)start + span && port <= 65535; ++port)
    if (bindable((int)port)) return (int)port;
  return -1;
}

int launcher_udp_prepare_guest_bind(char* out, size_t size) {
  for (int port = kLauncherUdpGuestFirst; port <= kLauncherUdpGuestLast; ++port) {
    if (!bindable(port)) continue;
    if (!out || size < 16) return -1;
    int n = std::snprintf(out, size, "0.0.0.0:%d", port);
    return n > 0 && (size_t)n < size ? 0 : -1;
  }
  return -1;
}

int launcher_endpoint_port(const char* endpoint) {
  if (!endpoint || !endpoint[0]) return kLauncherUdpDefaultPort;
  const char* colon = std::strrchr(endpoint, ':');
  if (!colon || !colon[1]) return kLauncherUdpDefaultPort;
  long port = 0;
  for (const char* p = colon + 1; *p >= '0' && *p <= '9'; ++p) {
    port = port * 10 + (*p - '0');
    if (port > 65535) return kLauncherUdpDefaultPort;
  }
  return port_in_range(port) ? (int)port : kLauncherUdpDefaultPort;
}

int launcher_endpoint_set_port(char* endpoint, size_t size, int port) {
  if (!endpoint || size < 4 || !port_in_range(port)) return -1;
  char host[64];
  const char* colon = std::strrchr(endpoint, ':');
  size_t len = colon ? (size_t)(colon - endpoint) : std::strlen(endpoint);
  if (len > 63) len = 63;
  std::memcpy(host, endpoint, len);
  host[len] = '\0';
  if (!host[0]) std::snprintf(host, sizeof host, "0.0.0.0");
  char out[80];
  int n = std::snprintf(out, sizeof out, "%s:%d", host, port);
  if (n < 0 || (size_t)n >= size) return -1;
  std::memcpy(endpoint, out, (size_t)n + 1);
  return 0;
}
