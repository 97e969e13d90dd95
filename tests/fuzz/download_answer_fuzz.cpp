// The download's handling of a server's answers (status, headers such as
// Content-Length and Content-Range, body) through the real client and a
// loopback peer that sends the input's answers byte for byte, one per
// connection. The input is answers separated by a line "=====". A failed
// first download is tried once more, so what it left behind is resumed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "base/http_client.h"
#include "game/download/download.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

// The line feeds on both sides belong to the separator, so "A\n=====\nB" gives the answers "A" and
// "B".
constexpr std::string_view kSeparator = "\n=====\n";
// Input after the sixth answer is ignored.
constexpr std::size_t kMaxAnswers = 6;

// One detached thread serves connections in turn for the life of the process and uses this object
// throughout, so a Peer must never be destroyed. The answers are shared with the fuzzing thread
// under mu_.
class Peer {
 public:
  Peer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    socklen_t len = sizeof addr;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      std::abort();
    port_ = ntohs(addr.sin_port);
    // Started last, once the socket listens and the port is known.
    std::thread([this] { serve(); }).detach();
  }

  // Replaces whatever the previous input left unsent.
  void set_answers(std::deque<std::string> answers) {
    std::lock_guard lock(mu_);
    answers_ = std::move(answers);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file.bin"; }

 private:
  void serve() {
    for (;;) {
      int c = ::accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      // Each read waits at most two seconds, so a silent client cannot hold up the only serving
      // thread for good.
      timeval wait{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      std::string answer;
      {
        // Held only while taking the answer, so a slow send does not block set_answers.
        std::lock_guard lock(mu_);
        if (!answers_.empty()) {
          answer = std::move(answers_.front());
          answers_.pop_front();
        }
      }
      // An empty answer, or none left, closes the connection without a reply.
      if (!answer.empty()) ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(c, SHUT_WR);
      // Waits for the client to close, fail or time out. Closing with unread bytes could reset the
      // connection and lose the answer on its way.
      while (::recv(c, buf, sizeof buf, 0) > 0) {
      }
      ::close(c);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mu_;
  std::deque<std::string> answers_;
};

struct Setup {
  Setup() : folder(vt::fuzz::scratch_dir() / "downloads") {
    vt::http::ClientOptions options;
    options.connect_timeout = std::chrono::seconds(2);
    options.total_timeout = std::chrono::seconds(5);
    options.stall_timeout = std::chrono::seconds(2);
    client = std::move(vt::http::Client::create(options).value());
  }
  Peer peer;
  fs::path folder;
  std::unique_ptr<vt::http::Client> client;
};

// Built at the first input and never deleted, which keeps the Peer valid for its thread.
Setup& setup() {
  static auto* s = new Setup();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& s = setup();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::deque<std::string> answers;
  while (answers.size() < kMaxAnswers) {
    auto cut = input.find(kSeparator);
    // Without a separator, cut is npos and the whole rest becomes the last answer; empty input
    // gives one empty answer.
    answers.emplace_back(input.substr(0, cut));
    if (cut == std::string_view::npos) break;
    input.remove_prefix(cut + kSeparator.size());
  }
  // Must come before the download, or its first request could find no answer.
  s.peer.set_answers(std::move(answers));

  std::error_code ec;
  // Starting from an empty folder keeps one input's leftovers from changing the result of the
  // next.
  fs::remove_all(s.folder, ec);
  fs::create_directories(s.folder, ec);
  const fs::path dest = s.folder / "file.bin";
  auto done = vt::download_file(*s.client, {.url = s.peer.url(), .dest = dest});
  // Takes up the answers where the first call stopped.
  if (!done) done = vt::download_file(*s.client, {.url = s.peer.url(), .dest = dest});
  // A download that reports success has put its file in place.
  if (done && (!fs::is_regular_file(dest, ec) || fs::exists(vt::download_temp_path(dest), ec))) std::abort();
  return 0;
}
