#pragma once
// The launcher run by another user than the one who made its folders: a
// step runs in a child process as "nobody" and its answer comes back as
// text. Acting as another user needs root (tests skip otherwise). Fork only
// where no other thread holds a lock the step needs.
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vt::test {

inline constexpr uid_t kNobody = 65534;

inline bool can_act_as_another_user() { return ::geteuid() == 0; }

// Lets every user through `folders` (search only), whatever the umask they
// were made under, so "nobody" reaches what lies below.
inline void let_others_through(std::initializer_list<std::filesystem::path> folders) {
  namespace fs = std::filesystem;
  for (const auto& f : folders)
    fs::permissions(f, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
}

// None when the child could not become "nobody" or did not end normally.
inline std::optional<std::string> answer_as_nobody(const std::function<std::string()>& step) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(out[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const std::string text = step();
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(out[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(3);
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace vt::test
