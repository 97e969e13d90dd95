// The launcher's own folder is used only where no other user can read or
// swap it: checked by its owner and its parent's, and never taken over by
// the step that makes it private.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/app_dirs.h"
#include "platform/data_dir.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace vt::platform {
namespace {

namespace fs = std::filesystem;
using test::kNobody;

std::string outcome(const Status& s) { return s.ok() ? std::string("ok") : s.error(); }

// Root plays the launcher; "nobody" is the other user who owns the folders.
TEST(LauncherFolder, IsRefusedWhenAnotherUserOwnsItOrMayWriteWhereItLies) {
  if (!test::can_act_as_another_user()) GTEST_SKIP() << "giving folders to another user needs root";
  struct Case {
    const char* what;
    uid_t parent_owner;
    fs::perms parent_mode;
    bool made;
    uid_t owner;
    const char* refusal;  // none: used
  };
  const fs::perms open = fs::perms::all, sticky = fs::perms::all | fs::perms::sticky_bit;
  const fs::perms closed = fs::perms(0755);
  const Case cases[] = {
      {"parent of another user, open to all", kNobody, open, true, 0, "parent"},
      {"parent of another user, open to all, folder not made yet", kNobody, open, false, 0, "parent"},
      {"parent of another user, open to all but sticky", kNobody, sticky, true, 0, nullptr},
      {"parent of another user, closed to others", kNobody, closed, true, 0, nullptr},
      {"own parent, open to all", 0, open, true, 0, nullptr},
      {"folder of another user", 0, closed, true, kNobody, "folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir roaming;
    const fs::path parent = roaming / "net.hollowfen.vantorine";
    const fs::path dir = parent / ".vantorine";
    fs::create_directories(c.made ? dir : parent);
    if (c.made) {
      ASSERT_EQ(::chown(dir.c_str(), c.owner, c.owner), 0);
    }
    ASSERT_EQ(::chown(parent.c_str(), c.parent_owner, c.parent_owner), 0);
    fs::permissions(parent, c.parent_mode);

    std::string want = "ok";
    if (c.refusal && std::string(c.refusal) == "folder")
      want = "The launcher's folder " + dir.string() + " belongs to another user";
    else if (c.refusal)
      want = "The launcher's folder " + dir.string() + " lies in " + parent.string() +
             ", which belongs to another user and which every user may write to";
    EXPECT_EQ(outcome(check_launcher_dir(dir)), want);
  }
}

// make_private_dir looks at the owner again: a folder that passed the
// launcher folder check and changed hands before it was made private is
// refused, never tightened and taken over.
TEST(LauncherFolder, AFolderThatChangesOwnerAfterTheCheckIsNeverTakenOver) {
  if (!test::can_act_as_another_user()) GTEST_SKIP() << "giving folders to another user needs root";
  test::TempDir roaming;
  const fs::path dir = roaming / "net.hollowfen.vantorine" / ".vantorine";
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::all);
  ASSERT_EQ(outcome(check_launcher_dir(dir)), "ok");

  ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(outcome(make_private_dir(dir)), "cannot make " + dir.string() + " private: it belongs to another user");
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
}

}  // namespace
}  // namespace vt::platform
