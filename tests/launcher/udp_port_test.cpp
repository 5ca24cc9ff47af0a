// UDP port probes on this machine and endpoint texts.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "launcher/online/launcher_udp_port.h"

namespace {

// Holds a UDP port on 0.0.0.0 that the kernel picked.
struct HeldPort {
  int fd = -1, port = 0;
  HeldPort() {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    socklen_t n = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) port = ntohs(a.sin_port);
  }
  void release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ~HeldPort() { release(); }
};

TEST(UdpPort, HeldPortReadsAsTaken) {
  HeldPort held;
  ASSERT_GT(held.port, 0);
  EXPECT_EQ(launcher_udp_port_available(held.port), 0);
  EXPECT_EQ(launcher_udp_find_free_port(held.port, 1), -1);
  int next = launcher_udp_find_free_port(held.port, 3);
  EXPECT_NE(next, held.port);
  held.release();
  EXPECT_EQ(launcher_udp_port_available(held.port), 1);
  EXPECT_EQ(launcher_udp_port_available(0), 0);
  EXPECT_EQ(launcher_udp_port_available(65536), 0);
  // The search never goes past 65535.
  int top = launcher_udp_find_free_port(65530, 32);
  EXPECT_TRUE(top == -1 || (top >= 65530 && top <= 65535)) << top;
  EXPECT_EQ(dud_net_startup(), 0);
}

TEST(UdpPort, GuestBindText) {
  char small[15];
  char out[32];
  int r = launcher_udp_prepare_guest_bind(out, sizeof out);
  if (r == 0) {
    int port = 0;
    ASSERT_EQ(std::sscanf(out, "0.0.0.0:%d", &port), 1) << out;
    EXPECT_GE(port, 7778);
    EXPECT_LE(port, 7809);
    EXPECT_EQ(launcher_udp_prepare_guest_bind(small, sizeof small), -1);  // 15 is refused
  }
  EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 64), -1);
}

TEST(UdpPort, EndpointTexts) {
  struct Get {
    const char* text;
    int port;
  } gets[] = {{nullptr, 7777}, {"", 7777},        {"host", 7777},       {"host:", 7777},     {"host:0", 7777},
              {"h:7800", 7800}, {"h:7800x", 7800}, {"h:70000", 7777},    {"[::1]:9000", 9000}, {"::1", 1},
              {"a:b:65535", 65535}};
  for (const Get& g : gets) EXPECT_EQ(launcher_endpoint_port(g.text), g.port) << (g.text ? g.text : "(null)");

  struct Set {
    const char* before;
    size_t size;
    int port;
    int result;
    const char* after;
  } sets[] = {
      {":7777", 64, 7790, 0, "0.0.0.0:7790"},
      {"lobby.example", 64, 7790, 0, "lobby.example:7790"},
      {"h:1", 64, 65535, 0, "h:65535"},
      {"h:1", 64, 0, -1, "h:1"},
      {"h:1", 3, 5, -1, "h:1"},
      {"host:1", 9, 7790, -1, "host:1"},  // "host:7790" needs 10 bytes
      {"host:1", 10, 7790, 0, "host:7790"},
  };
  for (const Set& s : sets) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s", s.before);
    EXPECT_EQ(launcher_endpoint_set_port(buf, s.size, s.port), s.result) << s.before;
    EXPECT_STREQ(buf, s.after) << s.before;
  }
  std::string long_host(80, 'x');
  char buf[128];
  std::snprintf(buf, sizeof buf, "%s:1", long_host.c_str());
  EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, 2), 0);
  EXPECT_EQ(std::string(buf), std::string(63, 'x') + ":2");
  EXPECT_EQ(launcher_endpoint_set_port(nullptr, 64, 2), -1);
}

}  // namespace
