/*
 * Drives an Updater through check, download and install against a local test server, and looks at
 * what was requested, reported, written and started. The fixture shares two things with its tests:
 * w, which serves the feed and the files and logs each request, and started, which a recording
 * starter fills in place of launching a program. Tests reset w to a named feed first, then sign or
 * script its answers, and only then run the updater. The last test swaps the recorder for the
 * platform's own starter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/installer.h"
#include "support/temp_dir.h"
#include "support/update_world.h"
#include "support/zip_fixture.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using vt::test::mode_of;
using vt::test::UpdateWorld;

struct Started {
  fs::path program;
  std::vector<std::string> args;
};

class UpdaterTest : public ::testing::Test {
 protected:
  // The starter only records the call and reports success, so a test can tell from started whether
  // install got as far as launching. It captures this, so the Updater must not outlive the
  // fixture.
  Updater updater(UpdaterSettings s) {
    return Updater(std::move(s), [this](const fs::path& program, const std::vector<std::string>& args) {
      started.push_back({program, args});
      return Status();
    });
  }
  Updater updater() { return updater(w.settings()); }

  // Downloads the offered update and installs it; the progress messages in `progress`.
  Status update(const Updater& u, std::vector<json>* progress = nullptr) {
    // The answer has two layers: a failed check carries an error, while a good check may hold no
    // release. The second case gets an error text of its own, which tests compare to tell the two
    // apart.
    auto release = u.check();
    if (!release) return release.take_error();
    if (!*release) return err("no update offered");
    std::vector<json> seen;
    auto sink = [&](const json& m) { seen.push_back(m); };
    auto bytes = u.download(**release, sink);
    // A failed download passes its error on without calling install. The messages are still handed
    // out afterwards, so tests can see what was reported before a failure; only the two early
    // returns above leave progress untouched.
    Status installed = bytes ? u.install(**release, *bytes, sink) : bytes.take_error();
    if (progress) *progress = seen;
    return installed;
  }

  // A started installer keeps its folder, so the tests have to remove it. The program may lie
  // directly in that folder or one level deeper, so the loop climbs until a name has the prefix
  // and stops at the root if none does. The error code keeps an already missing folder from
  // throwing.
  void TearDown() override {
    for (const auto& s : started)
      for (fs::path p = s.program.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
        if (p.filename().string().rfind("vantorine-update-", 0) == 0) {
          std::error_code ec;
          fs::remove_all(p, ec);
          break;
        }
  }

  UpdateWorld w;
  std::vector<Started> started;
};

// Three outcomes are kept apart: an offer, a good answer without an offer, and a failed check. For
// instance "none" must succeed with an empty value, while "empty" must fail.
TEST_F(UpdaterTest, FeedAnswersDecideWhetherAnUpdateIsOffered) {
  const struct {
    const char* feed;
    bool fails;
    const char* offered;  // null: none offered
  } cases[] = {
      {"current", false, nullptr},  {"newer", false, "0.1.9"},         {"newer_build", false, nullptr},
      {"none", false, nullptr},     {"broken", true, nullptr},         {"empty", true, nullptr},
      {"duplicate", true, nullptr}, {"other_platform", true, nullptr},
  };
  for (const auto& c : cases) {
    w.reset(c.feed);
    auto r = updater().check();
    ASSERT_EQ(!r.ok(), c.fails) << c.feed << ": " << (r.ok() ? "answered" : r.error());
    // A failed result has no value to look into, so the checks below are for good answers only.
    if (!r.ok()) continue;
    ASSERT_EQ(r->has_value(), c.offered != nullptr) << c.feed;
    if (c.offered) {
      EXPECT_EQ((*r)->version_text, c.offered) << c.feed;
    }
  }
}

TEST_F(UpdaterTest, TheFeedRequestNamesVersionTargetArchAndWantsJson) {
  w.reset("none");
  ASSERT_TRUE(updater().check().ok());
  json log = w.world.log();
  ASSERT_EQ(log.size(), 1u);
  // Each parameter is logged as a list and the whole object is compared, so a repeated or
  // additional parameter would fail here too.
  EXPECT_EQ(log[0]["query"], (json{{"version", {"0.1.8"}}, {"target", {"windows"}}, {"arch", {"x86_64"}}}));
  EXPECT_EQ(log[0]["headers"]["accept"], "application/json");
  // With a start position of 0, rfind can match only at index 0, which makes this a test for a
  // prefix; whatever follows the slash is left open.
  EXPECT_EQ(log[0]["headers"]["user-agent"].get<std::string>().rfind("vantorine-updater/", 0), 0u);
}

TEST_F(UpdaterTest, AFeedStatusOutsideTwoHundredsFails) {
  w.reset("newer");
  w.world.script({{"path", vt::test::kFeedPath}, {"status", 503}});
  auto r = updater().check();
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("503"), std::string::npos) << r.error();
}

TEST_F(UpdaterTest, AStalledFeedEndsTheCheckWithinItsLimit) {
  w.reset("newer");
  w.world.script({{"path", vt::test::kFeedPath}, {"delay_ms", 4000}});
  auto s = w.settings();
  s.feed_total_timeout = std::chrono::milliseconds(500);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(updater(s).check().ok());
  // The answer is held back for 4 seconds and the limit is half a second. Three seconds leaves
  // room for a slow machine, yet a check that waited for the answer would still exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
}

TEST_F(UpdaterTest, PlainHttpGoesOnlyToThisMachine) {
  for (const char* ok : {"https://api.example/x", "http://127.0.0.1:5/x", "http://localhost/x", "http://[::1]:8/x"})
    EXPECT_TRUE(is_allowed_update_address(ok)) << ok;
  // These hosts only look local. In the first the loopback address is the start of a longer name,
  // and before an @ it is user information, so the real host is what follows. The last address has
  // no host at all.
  for (const char* bad : {"http://api.example/x", "http://127.0.0.1.example/x", "http://127.0.0.1@evil/x",
                          "http://127.0.0.1:80@evil.example/x", "http://localhost.evil/x", "ftp://127.0.0.1/x",
                          "file:///tmp/x", "https://"})
    EXPECT_FALSE(is_allowed_update_address(bad)) << bad;
  auto s = w.settings();
  s.endpoint = "http://api.example/api/update";
  w.reset("newer");
  EXPECT_EQ(updater(s).check().error(), "update requests must use https");
  // The empty log shows that the address was refused before any request reached the server.
  EXPECT_TRUE(w.world.log().empty());
}

TEST_F(UpdaterTest, ProgressComesInOrderWithAndWithoutALength) {
  for (bool chunked : {false, true}) {
    w.reset("newer");
    w.sign_update();
    // A chunked answer carries no Content-Length, so the Started message must then give null for
    // the length.
    if (chunked) w.world.script({{"path", std::string(vt::test::kFeedPath) + "/files/setup.zip"}, {"chunked", true}});
    std::vector<json> progress;
    ASSERT_TRUE(update(updater(), &progress).ok());
    std::size_t size = w.setup_zip().size();
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(),
              (json{{"event", "Started"}, {"data", {{"contentLength", chunked ? json(nullptr) : json(size)}}}}));
    EXPECT_EQ(progress.back(), (json{{"event", "Finished"}}));
    std::size_t sum = 0;
    // Skips the first and last messages, which were checked above: with five messages it visits
    // indexes 1 to 3. The chunk lengths must add up to the file size even when no total was
    // announced.
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) {
      EXPECT_EQ(progress[i]["event"], "Progress");
      sum += progress[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(sum, size) << (chunked ? "chunked" : "with a length");
  }
}

TEST_F(UpdaterTest, AGoodSignatureStartsTheInstallerFromAPrivateFolder) {
  w.reset("newer");
  w.sign_update();
  ASSERT_TRUE(update(updater()).ok());
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].program.filename(), "vantorine-setup.exe");
  // The installer from the zip lies one folder below the private one, hence two steps up. Mode
  // 0700 lets only the owner enter, so other users can't swap the program before it starts.
  EXPECT_EQ(mode_of(started[0].program.parent_path().parent_path()), 0700u);
  EXPECT_EQ(started[0].args, (std::vector<std::string>{"/P", "/R", "/UPDATE", "/ARGS", "--from-test"}));
}

TEST_F(UpdaterTest, NothingStartsUnlessTheWholeUpdateChecksOut) {
  // Each row spoils one thing. arrange runs after the reset and settings changes a fresh copy, so
  // nothing carries over from row to row; rows without settings keep the defaults.
  const struct {
    const char* name;
    std::function<void(UpdateWorld&)> arrange;
    std::function<void(UpdaterSettings&)> settings = [](UpdaterSettings&) {};
  } cases[] = {
      {"no signature", [](UpdateWorld&) {}},
      {"another key", [](UpdateWorld& w) { w.hand_out(vt::test::Signer().sign(w.setup_zip())); }},
      {"bytes changed after signing",
       [](UpdateWorld& w) {
         std::string bytes = w.setup_zip();
         // Flips one bit in the middle of a copy and signs that copy. The zip being served is then
         // one bit away from what the signature covers.
         bytes[bytes.size() / 2] ^= 1;
         w.hand_out(w.key.sign(bytes));
       }},
      {"edited trusted comment",
       [](UpdateWorld& w) {
         w.sign_update({.trusted_comment = "file:setup.zip", .signed_comment = "file:old.zip"});
       }},
      {"no global signature", [](UpdateWorld& w) { w.sign_update({.global_line = false}); }},
      {"a download over the cap with its length", [](UpdateWorld& w) { w.sign_update(); },
       [](UpdaterSettings& s) { s.max_download_bytes = 100; }},
      {"a download over the cap without a length",
       [](UpdateWorld& w) {
         w.sign_update();
         // Without a length there is nothing to compare with the cap up front, so only the bytes
         // received can show that the download is over 100.
         w.world.script({{"path", std::string(vt::test::kFeedPath) + "/files/setup.zip"}, {"chunked", true}});
       },
       [](UpdaterSettings& s) { s.max_download_bytes = 100; }},
      {"a download that fails",
       [](UpdateWorld& w) {
         w.sign_update();
         w.world.script({{"path", std::string(vt::test::kFeedPath) + "/files/setup.zip"}, {"status", 404}});
       }},
  };
  for (const auto& c : cases) {
    w.reset("newer");
    c.arrange(w);
    auto s = w.settings();
    c.settings(s);
    std::vector<json> progress;
    Status r = update(updater(s), &progress);
    EXPECT_FALSE(r.ok()) << c.name;
    // The list is not cleared between rows, so an installer started by one row would fail the
    // later ones too.
    EXPECT_TRUE(started.empty()) << c.name;
    // The page is never told of a restart.
    for (const auto& m : progress) EXPECT_NE(m["event"], "Finished") << c.name;
  }
}

TEST_F(UpdaterTest, AnOlderOrEqualVersionIsNeverDownloaded) {
  for (const char* feed : {"current", "newer_build"}) {
    w.reset(feed);
    w.sign_update();
    // Counted after signing, so the difference covers the update attempt alone. The signature is
    // good, which leaves the version as the reason for offering nothing.
    std::size_t seen = w.world.log().size();
    EXPECT_EQ(update(updater()).error(), "no update offered") << feed;
    json log = w.world.log();
    // One new entry, and that one for the feed, means the file was never asked for.
    ASSERT_EQ(log.size(), seen + 1) << feed;
    EXPECT_EQ(log.back()["path"], vt::test::kFeedPath) << feed;
  }
}

TEST_F(UpdaterTest, ABareInstallerIsWrittenAsAnExeAndAnUnknownFileStartsNothing) {
  Release release;
  release.url = "https://unused.example/x";
  for (const std::string& bytes : {std::string("MZ stand-in"), std::string("#!/bin/sh\necho hi\n")}) {
    // Both files carry a good signature, so the second is refused for its kind and not for its
    // signature.
    release.signature = w.key.sign(bytes);
    Status r = updater().install(release, bytes);
    if (bytes[0] == 'M') {
      ASSERT_TRUE(r.ok()) << r.error();
      ASSERT_EQ(started.size(), 1u);
      EXPECT_EQ(started[0].program.filename(), "installer.exe");
      // A bare installer lies directly in the private folder, so this is one step up and not two
      // as for a zip.
      EXPECT_EQ(mode_of(started[0].program.parent_path()), 0700u);
    } else {
      EXPECT_EQ(r.error(), "invalid updater binary format");
    }
  }
  EXPECT_EQ(started.size(), 1u);
}

// The same address on this machine by a name the address rule refuses:
// were the redirect followed, it would still reach the world.
std::string refused_twin(const std::string& url) {
  const std::string local = "http://127.0.0.1";
  return "http://0.0.0.0" + url.substr(local.size());
}

// Each address of a redirect chain meets the updater's address rule, for
// the feed and for the download alike; nothing is asked of the refused one.
TEST_F(UpdaterTest, ARedirectToARefusedAddressIsNotFollowed) {
  const std::string feed = vt::test::kFeedPath;
  const std::string file = feed + "/files/setup.zip";
  w.reset("newer");
  w.sign_update();
  const std::size_t before = w.world.log().size();
  // The redirect is used up after one answer, so the feed answers normally again for the download
  // half of this test.
  w.world.script({{"path", feed}, {"redirect", refused_twin(w.world.url(feed))}, {"times", 1}});
  auto checked = updater().check();
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "update requests must use https");
  EXPECT_EQ(w.world.log().size(), before + 1);

  w.world.script({{"path", file}, {"redirect", refused_twin(w.world.url(file))}, {"times", 1}});
  EXPECT_EQ(update(updater()).error(), "update downloads must use https");
  EXPECT_TRUE(started.empty());
  auto log = w.world.log();
  // One request from the check above, then the feed and the file from this update: 1 + 2 = 3. A
  // followed redirect would have added a fourth.
  ASSERT_EQ(log.size(), before + 3);
  EXPECT_EQ(log.back()["path"], file);

  // A redirect the rule allows is still followed.
  w.world.script({{"path", file}, {"redirect", w.world.url(file) + "?again"}, {"times", 1}});
  // The redirect leads back to the same path. As it applies only once, the second request gets the
  // file itself.
  EXPECT_TRUE(update(updater()).ok());
  EXPECT_EQ(started.size(), 1u);
}

// Nor do two Location lines (the refused address first, an allowed one
// last) or a 304 with a refused one lead anywhere: the feed or the download
// fails, nothing more is asked and nothing is installed.
TEST_F(UpdaterTest, NoAnswerShapeLeadsToARefusedAddress) {
  const std::string feed = vt::test::kFeedPath;
  const std::string file = feed + "/files/setup.zip";
  const struct {
    std::string path;
    long status;
    bool allowed_last;
    const char* text;
  } cases[] = {
      {feed, 307, true, "Redirect with more than one Location refused"},
      {feed, 304, false, "the update feed answered 304 Not Modified: no valid release document"},
      {file, 307, true, "Redirect with more than one Location refused"},
      {file, 304, false, "Download request failed with status: 304 Not Modified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.status));
    w.reset("newer");
    w.sign_update();
    const std::size_t before = w.world.log().size();
    json answer = {{"path", c.path},
                   {"redirect", refused_twin(w.world.url(c.path))},
                   {"status", c.status},
                   {"times", 1}};
    // Adds a second Location after the refused one. A client that took the last header would find
    // an allowed address and go there, which the count of requests below would show.
    if (c.allowed_last) answer["headers"] = {{"Location", w.world.url(c.path) + "?again"}};
    w.world.script(answer);
    EXPECT_EQ(update(updater()).error(), c.text);
    EXPECT_TRUE(started.empty());
    auto log = w.world.log();
    std::size_t asked = 0;
    // Paths are logged without their query, so a followed "?again" would count as a second
    // request. In the download rows the feed request has another path and is left out.
    for (std::size_t i = before; i < log.size(); ++i) asked += log[i]["path"] == c.path;
    EXPECT_EQ(asked, 1u);
  }
}

// The update folders under the temporary folder (a private one per test).
std::vector<std::string> update_folders(const fs::path& temp) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(temp))
    if (e.path().filename().string().rfind("vantorine-update-", 0) == 0) out.push_back(e.path().filename());
  return out;
}

// Whatever refuses an update after its folder was made removes the folder;
// only a started installer keeps it.
TEST_F(UpdaterTest, ARefusedUpdateLeavesNoFolderBehind) {
  vt::test::TempDir temp;
  vt::test::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  using vt::test::build_zip;
  const struct {
    const char* name;
    std::string bytes;
    bool starter_fails = false;
  } cases[] = {
      {"an unsafe name", build_zip({{"setup.exe", "MZ"}, {"../evil.exe", "MZ"}})},
      {"a name Windows refuses", build_zip({{"notes.txt", "n"}, {"set?up.exe", "MZ"}})},
      {"no installer", build_zip({{"notes.txt", "n"}})},
      {"an installer that does not start", "MZ stand-in", true},
  };
  for (const auto& c : cases) {
    Release release;
    release.url = "https://unused.example/x";
    release.signature = w.key.sign(c.bytes);
    // Uses its own starter because the fixture's reports success every time, and the last row
    // needs one that fails.
    auto u = Updater(w.settings(), [&](const fs::path&, const std::vector<std::string>&) {
      return c.starter_fails ? Status(err("could not start")) : Status();
    });
    EXPECT_FALSE(u.install(release, c.bytes).ok()) << c.name;
    EXPECT_EQ(update_folders(temp.path()), std::vector<std::string>{}) << c.name;
  }
  Release release;
  release.signature = w.key.sign("MZ stand-in");
  ASSERT_TRUE(updater().install(release, "MZ stand-in").ok());
  // The counterpart to the rows above: a started installer's folder does show up here, so their
  // empty lists mean the folders were removed, not that the search looked in the wrong place.
  EXPECT_EQ(update_folders(temp.path()).size(), 1u);
}

// A check removes what earlier attempts left, but not a folder young
// enough to be in use, a link of that name or a file.
TEST_F(UpdaterTest, OldLeftoversGoAtTheNextCheck) {
  vt::test::TempDir temp;
  vt::test::TempDir outside;
  vt::test::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(3);
  for (const char* name : {"vantorine-update-aaaaaa", "vantorine-update-bbbbbb"}) {
    fs::create_directories(temp / name / "unpacked");
    std::ofstream(temp / name / "unpacked" / "setup.exe") << "MZ";
    // Must come after the contents are created, because adding an entry to a folder renews its
    // modification time.
    fs::last_write_time(temp / name, old);
  }
  // Keeps its present time, so it stands for an update that may still be running.
  fs::create_directory(temp / "vantorine-update-cccccc");
  std::ofstream(outside / "kept") << "k";
  fs::create_directory_symlink(outside.path(), temp / "vantorine-update-dddddd");
  std::ofstream(temp / "vantorine-update-eeeeee") << "a file";
  // Setting the time follows the link and ages the outside folder. Seen through the link, the
  // target is thus old enough to remove, so age can't be what spares it.
  for (const char* name : {"vantorine-update-dddddd", "vantorine-update-eeeeee"})
    fs::last_write_time(temp / name, old);
  // Old and with the right prefix, but its ending is longer than the six characters of the others.
  // It must stay, so the prefix alone is not enough.
  fs::create_directory(temp / "vantorine-update-longer-name");
  fs::last_write_time(temp / "vantorine-update-longer-name", old);

  w.reset("none");
  // The feed offers nothing here, which shows that the sweep doesn't depend on an update being
  // found.
  ASSERT_TRUE(updater().check().ok());
  auto left = update_folders(temp.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"vantorine-update-cccccc", "vantorine-update-dddddd",
                                            "vantorine-update-eeeeee", "vantorine-update-longer-name"}));
  EXPECT_TRUE(fs::exists(outside / "kept"));
}

// The sweep takes only this user's folders: another user's update folder,
// however old, is left as it is (root could remove it).
TEST_F(UpdaterTest, AnotherUsersLeftoverStaysAtTheNextCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  vt::test::TempDir temp;
  vt::test::ScopedEnv tmpdir("TMPDIR", temp.path().string());
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(3);
  const uid_t nobody = 65534;
  // Both folders are equally old and have endings of six characters. They differ only in owner,
  // and the removal of the first shows that the sweep did run.
  for (const char* name : {"vantorine-update-mine00", "vantorine-update-theirs"}) {
    fs::create_directories(temp / name / "unpacked");
    std::ofstream(temp / name / "unpacked" / "setup.exe") << "MZ";
    if (name == std::string("vantorine-update-theirs")) {
      for (const fs::path& p : {temp / name / "unpacked" / "setup.exe", temp / name / "unpacked", temp / name}) {
        ASSERT_EQ(::chown(p.c_str(), nobody, nobody), 0) << p;
      }
    }
    fs::last_write_time(temp / name, old);
  }

  w.reset("none");
  ASSERT_TRUE(updater().check().ok());
  EXPECT_EQ(update_folders(temp.path()), std::vector<std::string>{"vantorine-update-theirs"});
  EXPECT_TRUE(fs::exists(temp / "vantorine-update-theirs" / "unpacked" / "setup.exe"));
}

TEST(UpdaterRealStart, TheStandInInstallerRunsWithTheArgumentList) {
  UpdateWorld w;
  w.reset("newer");
  w.sign_update();
  Updater u(w.settings(), platform::start_installer);
  auto release = u.check();
  ASSERT_TRUE(release.ok() && release->has_value());
  auto bytes = u.download(**release, [](const json&) {});
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  ASSERT_TRUE(u.install(**release, *bytes).ok());
  // The installer is a process of its own and may still be running when install returns, so its
  // record has to be waited for.
  json runs = w.wait_for_installer_runs(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]["args"], (json{"/P", "/R", "/UPDATE", "/ARGS", "--from-test"}));
  fs::path program = runs[0]["program"].get<std::string>();
  EXPECT_EQ(program.filename(), "vantorine-setup.exe");
  EXPECT_EQ(mode_of(program.parent_path().parent_path()), 0700u);
  // This test has no fixture to clean up after it, so it removes the private folder itself once
  // the installer has reported.
  std::error_code ec;
  fs::remove_all(program.parent_path().parent_path(), ec);
}

}  // namespace
}  // namespace vt::update
