/*
 * Listens on a loopback port and serves one connection at a time on a thread the constructor
 * starts. The position in the answer list carries over between connections, so a client that
 * reconnects gets the next answer. The destructor wakes that thread out of accept or recv, then
 * joins it.
 */
#pragma once
// A loopback peer that answers each HTTP request it reads with the next of a
// list of raw answers, byte for byte, keeping the connection open between
// them. For answers the stand-in world cannot send (malformed heads).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vt::test {

class RawPeer {
 public:
  explicit RawPeer(std::vector<std::string> answers) : answers_(std::move(answers)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // sin_port is still 0 here, so the kernel picks a free port and getsockname writes it back
    // into addr.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("raw peer: cannot listen");
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~RawPeer() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (int c = current_.load(); c >= 0) shutdown(c, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }

  RawPeer(const RawPeer&) = delete;
  RawPeer& operator=(const RawPeer&) = delete;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int connections() const { return connections_; }
  int requests() const { return requests_; }

 private:
  void serve() {
    std::size_t next = 0;
    while (!stopping_) {
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      ++connections_;
      // Stored before stopping_ is tested again, while the destructor sets stopping_ before it
      // loads current_; so a connection accepted during shutdown cannot leave recv blocking the
      // join.
      current_ = c;
      std::string in;
      char buf[4096];
      while (!stopping_) {
        // Bytes left from the last recv are searched first, so two heads arriving together get two
        // answers.
        auto end = in.find("\r\n\r\n");
        if (end != std::string::npos) {
          in.erase(0, end + 4);  // requests here carry no body
          ++requests_;
          // The request is already counted: with two answers, a third request makes requests() 3
          // and has its connection closed unanswered.
          if (next >= answers_.size()) break;
          const std::string& a = answers_[next++];
          if (send(c, a.data(), a.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(a.size())) break;
          continue;
        }
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
      }
      current_ = -1;
      close(c);
    }
  }

  std::vector<std::string> answers_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> current_{-1};
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace vt::test
