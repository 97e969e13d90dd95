#include "session/log_follower.h"

#include <asio/steady_timer.hpp>
#include <fstream>
#include <memory>

#include "base/runtime.h"
#include "base/utf8.h"
#include "platform/process.h"

namespace vt {
namespace {

// A pass reads at most this much; the rest waits for the next pass.
constexpr std::uint64_t kMaxReadPerPass = 4 << 20;

void push_trimmed(std::vector<std::string>& out, std::string_view line) {
  auto trimmed = trim_unicode_space(line);
  if (!trimmed.empty()) out.emplace_back(trimmed);
}

}  // namespace

std::vector<std::string> LogLineSplitter::feed(std::string_view bytes) {
  std::vector<std::string> out;
  const std::size_t before = pending_.size();
  pending_.append(bytes);
  // Bytes that are not UTF-8 (a character cut at the end may still be
  // finished) are dropped whole, with every line they would complete; the
  // text the game had written before them goes out as it stood, and the
  // next piece starts afresh.
  if (!is_valid_utf8(std::string_view(pending_).substr(0, complete_utf8_prefix(pending_)))) {
    pending_.resize(before);
    std::string_view earlier(pending_.data(), complete_utf8_prefix(pending_));
    if (is_valid_utf8(earlier)) push_trimmed(out, earlier);
    pending_.clear();
    return out;
  }
  std::size_t last_lf = pending_.rfind('\n');
  if (last_lf != std::string::npos) {
    std::string_view done(pending_.data(), last_lf + 1);
    if (is_valid_utf8(done)) {
      std::size_t start = 0;
      while (start < done.size()) {
        std::size_t lf = done.find('\n', start);
        push_trimmed(out, done.substr(start, lf - start));  // a CR before LF is white space
        start = lf + 1;
      }
    }
    pending_.erase(0, last_lf + 1);
  }
  if (pending_.size() > kMaxPending) {
    // Keep a character the game has not finished for the next piece.
    std::size_t cut = complete_utf8_prefix(pending_);
    std::string_view piece(pending_.data(), cut);
    if (is_valid_utf8(piece)) push_trimmed(out, piece);
    pending_.erase(0, cut);
  }
  return out;
}

std::string LogLineSplitter::finish() {
  std::string rest;
  rest.swap(pending_);
  if (!is_valid_utf8(rest)) return {};
  return std::string(trim_unicode_space(rest));
}

namespace {

class Follower : public std::enable_shared_from_this<Follower> {
 public:
  Follower(App& app, std::uint32_t pid, std::filesystem::path log_path, FollowerTiming timing)
      : app_(app), pid_(pid), log_path_(std::move(log_path)), timing_(timing), timer_(app.runtime().executor()) {}

  void wait(std::chrono::milliseconds delay) {
    timer_.expires_after(delay);
    timer_.async_wait([self = shared_from_this()](const std::error_code& ec) {
      if (ec) return;  // the runtime is going away
      if (self->pass()) self->wait(self->timing_.pass_wait);
    });
  }

 private:
  // One look at the process and the log; false once the game is gone.
  bool pass() {
    if (!platform::process_alive(pid_)) {
      // The game's last line may lack its line feed: it was read, so send it.
      if (auto last = splitter_.finish(); !last.empty()) app_.emit("game-log", last);
      app_.emit("game-exited", nullptr);
      return false;
    }
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(log_path_, ec);
    if (ec) return true;
    if (size < offset_) {
      // The game started its log anew; the old log's unfinished last line is complete now.
      if (auto last = splitter_.finish(); !last.empty()) app_.emit("game-log", last);
      offset_ = 0;
    }
    if (size > offset_) {
      std::ifstream in(log_path_, std::ios::binary);
      if (!in) return true;
      // Only the bytes up to the size measured: what the game appends
      // meanwhile belongs to the next pass.
      std::uint64_t want = std::min(size - offset_, kMaxReadPerPass);
      std::string chunk(static_cast<std::size_t>(want), '\0');
      in.seekg(static_cast<std::streamoff>(offset_));
      in.read(chunk.data(), static_cast<std::streamsize>(want));
      auto got = static_cast<std::uint64_t>(std::max<std::streamsize>(in.gcount(), 0));
      chunk.resize(static_cast<std::size_t>(got));
      for (const auto& line : splitter_.feed(chunk)) app_.emit("game-log", line);
      offset_ += got;
    }
    return true;
  }

  App& app_;
  std::uint32_t pid_;
  std::filesystem::path log_path_;
  FollowerTiming timing_;
  asio::steady_timer timer_;
  std::uint64_t offset_ = 0;
  LogLineSplitter splitter_;
};

}  // namespace

void start_log_follower(App& app, std::uint32_t pid, std::filesystem::path log_path, FollowerTiming timing) {
  auto follower = std::make_shared<Follower>(app, pid, std::move(log_path), timing);
  follower->wait(timing.first_wait);
}

}  // namespace vt
