/*
 * Exercises the command table by name: exact name matching, the texts for bad arguments, memory
 * rounding and the order in which Java is looked for. A harness builds a fresh App for each test
 * and turns the callback answer into a blocking call.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "app/command_table.h"
#include "app/inline_commands.h"
#include "support/temp_dir.h"

namespace vt {
namespace {

struct Harness {
  RecordingEventSink sink;
  Runtime runtime{4};
  // Declared last because it is built from the sink and the runtime, and so it is also destroyed
  // before them.
  App app{sink, runtime};

  // Runs one call; answers none when the table does not know the name.
  std::optional<Result<json>> call(const std::string& name, json args = json::object()) {
    auto promise = std::make_shared<std::promise<Result<json>>>();
    auto future = promise->get_future();
    // An unknown name gets no answer through the callback, so the function must return here
    // instead of waiting on the future.
    if (!handle_command(app, Call{name, std::move(args), [promise](Result<json> r) { promise->set_value(r); }}))
      return std::nullopt;
    return future.get();
  }
};

TEST(CommandTable, NamesMatchExactly) {
  Harness h;
  for (const char* name : {"Greet", "greet ", " greet", "GREET", "", "greet\n"}) {
    EXPECT_FALSE(h.call(name, {{"name", "Ana"}}).has_value()) << '"' << name << '"';
  }
  EXPECT_EQ(not_found_text("Greet"), "Command Greet not found");
}

TEST(CommandTable, GreetAnswersInlineAndNamesAMissingKey) {
  Harness h;
  auto ok = h.call("greet", {{"name", "Ana"}});
  ASSERT_TRUE(ok && ok->ok());
  EXPECT_EQ(ok->value(), "Hello, Ana! You've been greeted from C++!");
  auto missing = h.call("greet");
  ASSERT_TRUE(missing && !missing->ok());
  EXPECT_EQ(missing->error(), "invalid args `name` for command `greet`: command greet missing required key name");
  auto wrong = h.call("greet", {{"name", 7}});
  EXPECT_EQ(wrong->error(), "invalid args `name` for command `greet`: invalid type: integer `7`, expected a string");
}

TEST(CommandTable, MemoryInWholeMebibytes) {
  // 17179869184 is 16384 times 1048576; one byte less gives 16383, so the division rounds down.
  EXPECT_EQ(bytes_to_mib(17179869184ULL), 16384u);
  EXPECT_EQ(bytes_to_mib(17179869183ULL), 16383u);
  EXPECT_EQ(bytes_to_mib(0), 0u);
  Harness h;
  auto r = h.call("get_sys_info");
  ASSERT_TRUE(r && r->ok());
  EXPECT_TRUE(r->value().is_number_unsigned());
  EXPECT_GT(r->value().get<std::uint64_t>(), 0u);
}

TEST(CommandTable, DetectJavaPrefersTheBundledFolderThenJavaHome) {
  test::TempDir roaming, java_home;
  test::ScopedEnv xdg("XDG_DATA_HOME", roaming.path().string());
  Harness h;
  {
    // With neither folder in place the answer is the bare program name. The inner scope ends this
    // override before JAVA_HOME is set again below.
    test::ScopedEnv jh("JAVA_HOME", std::nullopt);
    EXPECT_EQ(h.call("detect_java")->value(), "javaw");
  }
  auto home_java = java_home / "bin" / "javaw.exe";
  std::filesystem::create_directories(home_java.parent_path());
  // An empty file is enough, so the lookup goes by the file being there and not by running it.
  std::ofstream(home_java) << "";
  test::ScopedEnv jh("JAVA_HOME", java_home.path().string());
  EXPECT_EQ(h.call("detect_java")->value(), home_java.string());
  // JAVA_HOME still points to a valid file, so this answer proves that the bundled folder comes
  // first.
  auto bundled = roaming / ".vantorine" / "java" / "bin" / "javaw.exe";
  std::filesystem::create_directories(bundled.parent_path());
  std::ofstream(bundled) << "";
  EXPECT_EQ(h.call("detect_java")->value(), bundled.string());
}

}  // namespace
}  // namespace vt
