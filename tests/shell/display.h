#pragma once
// A private X server (Xvfb) for the tests of this binary that need windows,
// and helpers for running the GTK main loop and page scripts.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "children.h"
#include "shell/asset_table.h"

namespace vt::test {

// Starts Xvfb once per process on a free display and points DISPLAY at it.
// Answers the display name, or empty when the server could not start.
inline std::string start_private_display() {
  static std::string display = [] {
    int fds[2];
    if (pipe(fds) != 0) return std::string();
    std::string fd = std::to_string(fds[1]);
    // Terminated (its lock file removed) when this process dies.
    pid_t pid = spawn_tied(
        [&] {
          close(fds[0]);
          execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        },
        SIGTERM);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid < 0 || number.empty()) return std::string();
    static pid_t server = pid;
    std::atexit([] {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    });
    std::string name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return name;
  }();
  return display;
}

// Runs the main loop until `done` or the limit.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

inline void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

// Runs `body` as an async function in the page and answers its JSON
// result, or the text of the exception it threw.
struct ScriptOutcome {
  bool ok = false;
  json value;
  std::string error;
};

inline ScriptOutcome run_page_script(WebKitWebView* view, const std::string& body) {
  struct State {
    bool done = false;
    ScriptOutcome out;
  } state;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* s = static_cast<State*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          s->out.error = error ? error->message : "no result";
          if (error) g_error_free(error);
        } else {
          s->out.ok = true;
          if (jsc_value_is_undefined(value)) {
            s->out.value = nullptr;
          } else {
            char* text = jsc_value_to_json(value, 0);
            auto parsed = parse_json(text ? text : "null");
            s->out.value = parsed ? *parsed : json(nullptr);
            g_free(text);
          }
          g_object_unref(value);
        }
        s->done = true;
      },
      &state);
  if (!pump_until([&] { return state.done; })) state.out.error = "script timed out";
  return state.out;
}

// An asset table built from in-memory files, for pages the tests control.
class TestAssets {
 public:
  explicit TestAssets(std::vector<std::pair<std::string, std::string>> files) {
    std::sort(files.begin(), files.end());
    for (auto& [path, body] : files) {
      std::string packed(BrotliEncoderMaxCompressedSize(body.size()) + 16, '\0');
      std::size_t size = packed.size();
      BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                            reinterpret_cast<const uint8_t*>(body.data()), &size,
                            reinterpret_cast<uint8_t*>(packed.data()));
      packed.resize(size);
      paths_.push_back(path);
      data_.push_back(std::move(packed));
    }
    for (std::size_t i = 0; i < paths_.size(); ++i)
      table_.push_back(
          shell::Asset{paths_[i], {reinterpret_cast<const unsigned char*>(data_[i].data()), data_[i].size()}});
  }
  std::span<const shell::Asset> table() const { return table_; }

 private:
  std::vector<std::string> paths_, data_;
  std::vector<shell::Asset> table_;
};

// build/test-artifacts/ of the checkout, beside the page tests' pictures,
// whichever tree the test was built in.
inline std::filesystem::path artifacts_dir() {
  std::filesystem::path dir = std::filesystem::path(VT_SOURCE_DIR) / "build" / "test-artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace vt::test
