#include "core/log_follower.h"

#include <fstream>
#include <thread>

#include "core/utf8.h"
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

void game_log_follower(App& app, std::uint32_t pid, const std::filesystem::path& log_path,
                       FollowerTiming timing) {
  std::this_thread::sleep_for(timing.first_wait);
  std::uint64_t offset = 0;
  LogLineSplitter splitter;
  for (;;) {
    if (!platform::process_alive(pid)) {
      // The game's last line may lack its line feed: it was read, so send it.
      if (auto last = splitter.finish(); !last.empty()) app.emit("game-log", last);
      app.emit("game-exited", nullptr);
      return;
    }
    std::error_code ec;
    std::uint64_t size = std::filesystem::file_size(log_path, ec);
    if (!ec) {
      if (size < offset) {
        // The game started its log anew; the old log's unfinished last line is complete now.
        if (auto last = splitter.finish(); !last.empty()) app.emit("game-log", last);
        offset = 0;
      }
      if (size > offset) {
        std::ifstream in(log_path, std::ios::binary);
        if (in) {
          // Only the bytes up to the size measured: what the game appends
          // meanwhile belongs to the next pass.
          std::uint64_t want = std::min(size - offset, kMaxReadPerPass);
          std::string chunk(static_cast<std::size_t>(want), '\0');
          in.seekg(static_cast<std::streamoff>(offset));
          in.read(chunk.data(), static_cast<std::streamsize>(want));
          auto got = static_cast<std::uint64_t>(std::max<std::streamsize>(in.gcount(), 0));
          chunk.resize(static_cast<std::size_t>(got));
          for (const auto& line : splitter.feed(chunk)) app.emit("game-log", line);
          offset += got;
        }
      }
    }
    std::this_thread::sleep_for(timing.pass_wait);
  }
}

void start_log_follower(App& app, std::uint32_t pid, std::filesystem::path log_path, FollowerTiming timing) {
  app.runtime().spawn([&app, pid, path = std::move(log_path), timing] { game_log_follower(app, pid, path, timing); });
}

}  // namespace vt
