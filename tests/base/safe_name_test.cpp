#include <gtest/gtest.h>

#include "base/safe_name.h"

namespace vt {
namespace {

TEST(SafeName, WindowsRulesOnEverySystem) {
  struct Case {
    const char* value;
    bool safe;
  } cases[] = {
      {"mods/sodium.jar", true},
      {"config\\mod\\a.json", true},
      {"./a/./b", true},
      {"a//b", true},
      {"", false},
      {"..", false},
      {"a/../../etc", false},
      {"a\\..\\b", false},
      {"/etc/passwd", false},
      {"\\windows", false},
      {"\\\\server\\share", false},
      {"\\\\?\\C:\\x", false},
      {"C:\\Windows", false},
      {"C:evil", false},
      {"a/b:stream", false},
      {".", false},
      {"/", false},
      // Windows device names, as a whole part, with or without an extension, in any case.
      {"CON", false},
      {"mods/aux.dll", false},
      {"Nul.tar.gz", false},
      {"prn", false},
      {"COM1", false},
      {"config/lpt9.txt", false},
      {"cOm5/x", false},
      {"CON .txt", false},
      {"COM0", true},
      {"COM10", true},
      {"LPT", true},
      {"console.log", true},
      {"auxiliary/x", true},
      {"a.con", true},
      // The names Windows also treats specially.
      {"CONIN$", false},
      {"conout$.log", false},
      {"mods/Clock$", false},
      {"COM\xC2\xB9", false},
      {"lpt\xC2\xB2.txt", false},
      {"x/LPT\xC2\xB3/y", false},
      {"COM\xE2\x81\xB4", true},  // superscript 4: no device
      {"CONIN", true},
      {"conin$x", true},
      // A final dot or space is dropped by Windows: "mods." names "mods".
      {"mods.", false},
      {"mods /a.jar", false},
      {"a/b.jar ", false},
      {"...", false},
      {"a/./b.", false},
      {".minecraft", true},
      {"a .b", true},
      // Characters no Windows name may hold, in any part; their neighbours pass.
      {"a<b", false},
      {"mods/a>b.jar", false},
      {"say \"hi\".txt", false},
      {"a|b/c", false},
      {"what?", false},
      {"mods/*.jar", false},
      {"line\nbreak", false},
      {"tab\there", false},
      {"x/\x1f", false},
      {"bell\x07.jar", false},
      {"del\x7f~!@#$%^&()[]{};',=+`.jar", true},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAE.jar", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_relative(c.value), c.safe) << c.value;
}

TEST(SafeName, JoinSplitsOnBothSeparators) {
  auto p = safe_join("/base", "a\\b/c.txt");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.value(), std::filesystem::path("/base/a/b/c.txt"));
  EXPECT_EQ(safe_join("/base", "../x").error(), "Unsafe path: ../x");
}

TEST(SafeName, SingleNameHasNoSeparator) {
  EXPECT_TRUE(is_safe_name("1.20.1"));
  EXPECT_FALSE(is_safe_name("1.20/1"));
  EXPECT_FALSE(is_safe_name("a\\b"));
  EXPECT_FALSE(is_safe_name(".."));
}

}  // namespace
}  // namespace vt
