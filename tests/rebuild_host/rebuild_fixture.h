// Shared by the rebuild-host tests: a stored ZIP writer that can also write
// what a hostile archive holds, and a one-thread HTTP server on 127.0.0.1.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/crc32.h"

struct ZipItem {
  std::string name;
  std::string data;
  uint32_t mode = 0100644;  // Unix mode in the upper half of the attributes
};

inline void zip_put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void zip_put32(std::string& b, uint32_t v) {
  zip_put16(b, v & 0xFFFF);
  zip_put16(b, v >> 16);
}

inline std::string make_zip(const std::vector<ZipItem>& items) {
  std::string out, central;
  for (const ZipItem& it : items) {
    uint32_t crc = crc32_compute(it.data.data(), it.data.size());
    uint32_t offset = static_cast<uint32_t>(out.size());
    zip_put32(out, 0x04034B50);
    zip_put16(out, 20);
    zip_put16(out, 0);
    zip_put16(out, 0);  // stored
    zip_put32(out, 0);
    zip_put32(out, crc);
    zip_put32(out, static_cast<uint32_t>(it.data.size()));
    zip_put32(out, static_cast<uint32_t>(it.data.size()));
    zip_put16(out, static_cast<uint32_t>(it.name.size()));
    zip_put16(out, 0);
    out += it.name + it.data;
    zip_put32(central, 0x02014B50);
    zip_put16(central, (3 << 8) | 20);  // made on Unix
    zip_put16(central, 20);
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put32(central, 0);
    zip_put32(central, crc);
    zip_put32(central, static_cast<uint32_t>(it.data.size()));
    zip_put32(central, static_cast<uint32_t>(it.data.size()));
    zip_put16(central, static_cast<uint32_t>(it.name.size()));
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put16(central, 0);
    zip_put32(central, it.mode << 16);
    zip_put32(central, offset);
    central += it.name;
  }
  uint32_t cd_at = static_cast<uint32_t>(out.size());
  out += central;
  zip_put32(out, 0x06054B50);
  zip_put16(out, 0);
  zip_put16(out, 0);
  zip_put16(out, static_cast<uint32_t>(items.size()));
  zip_put16(out, static_cast<uint32_t>(items.size()));
  zip_put32(out, static_cast<uint32_t>(central.size()));
  zip_put32(out, cd_at);
  zip_put16(out, 0);
  return out;
}

// A pack as the release would ship it: a top folder with bin/cmake.
inline std::vector<ZipItem> pack_items(const std::string& version) {
  return {{"cmake-clang-v1/", "", 040755},
          {"cmake-clang-v1/bin/cmake", "#!/bin/sh\necho fake cmake\n", 0100755},
          {"cmake-clang-v1/palvex-toolchain.json", "{\"version\": \"" + version + "\"}\n", 0100644}};
}

// Serves GET <path> from the map on 127.0.0.1 until destroyed; 404 otherwise.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

 private:
  void serve() {
    while (!stop_) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string req;
      char buf[1024];
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
      }
      ++requests_;
      std::string path;
      if (req.rfind("GET ", 0) == 0) path = req.substr(4, req.find(' ', 4) - 4);
      auto it = files_.find(path);
      std::string body = it == files_.end() ? "missing" : it->second;
      std::string head = std::string(it == files_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      std::string all = head + body;
      size_t done = 0;
      while (done < all.size()) {
        ssize_t n = write(c, all.data() + done, all.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(c);
    }
  }
  std::map<std::string, std::string> files_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};
