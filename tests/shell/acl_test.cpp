/*
 * Checks the shell's access rules through the functions that decide them: which operation a window
 * and origin may call, which file path lies within a scope, and which address may be handed to the
 * system or loaded. Most tests run a table of cases through one decision function, with refusals
 * beside near misses that must pass. Grants and settings come from one shared context, built on
 * first use and then read only. The address tests put each case to the opener's patterns and to
 * the shell's pattern, since both can send an address out. Tests that touch the disk build their
 * own folder under the temporary directory and remove it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

#include "shell/acl.h"
#include "shell/app_context.h"

namespace vt::shell {
namespace {

namespace fs = std::filesystem;

// The context is built on the first call and shared by every later one, hence the const reference.
// EXPECT_TRUE is used because the ASSERT macros return without a value and so can't stand in a
// lambda that returns one.
const AppContext& context() {
  static AppContext ctx = [] {
    auto built = build_app_context({}, {});
    EXPECT_TRUE(built.ok()) << built.error();
    return std::move(built.value());
  }();
  return ctx;
}

TEST(Configuration, MainWindowIsFramelessAt1375By775) {
  const auto& config = context().config;
  EXPECT_EQ(config.product_name, "vantorine");
  EXPECT_EQ(config.version, "0.1.8");
  EXPECT_EQ(config.identifier, "net.hollowfen.vantorine");
  // Stops the test here on a wrong count, since the next line indexes the first window.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSpec& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Vantorine");
  EXPECT_EQ(main.width, 1375);
  EXPECT_EQ(main.height, 775);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.center);
  EXPECT_FALSE(main.fullscreen);
  // Must be an ASSERT: the pointer is dereferenced on the next line.
  ASSERT_NE(config.plugin_settings("updater"), nullptr);
  std::string endpoint = (*config.plugin_settings("updater"))["endpoints"][0];
  // The double braces are expected as they stand: the configuration keeps the template with its
  // placeholders unfilled.
  EXPECT_NE(endpoint.find("/api/update?version={{current_version}}&target={{target}}&arch={{arch}}"),
            std::string::npos);
  // A search backwards from position 0 can match at the start alone, so this is a prefix test.
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
}

// The count is exact, so granting or dropping an operation fails here until the number is changed
// with it.
TEST(GrantList, Holds134OperationsForTheMainWindowOnly) {
  const auto& grants = context().grants;
  EXPECT_EQ(grants.operations.size(), 134u);
  EXPECT_EQ(grants.windows, std::vector<std::string>{"main"});
}

// Operation, window label and origin must all fit. The two refused rows for window|minimize each
// change one input of the first row, the label or the origin; the other refused rows keep both and
// name an operation that isn't granted.
TEST(GrantList, ChecksOperationWindowAndOrigin) {
  const auto& g = context().grants;
  const std::string own = "vantorine://localhost";
  struct Case {
    const char* op;
    const char* label;
    std::string origin;
    bool allowed;
  } cases[] = {
      {"window|minimize", "main", own, true},
      {"window|set_fullscreen", "main", own, true},
      {"dialog|open", "main", own, true},
      {"updater|download_and_install", "main", own, true},
      {"window|minimize", "ms-login", own, false},                 // the sign-in window holds nothing
      {"window|minimize", "main", "https://evil.example", false},  // nor does an outside page
      {"process|restart", "main", own, false},
      {"process|exit", "main", own, false},
      {"store|get", "main", own, false},
      {"window|set_decorations", "main", own, false},
      {"window|set_title", "main", own, false},
      {"fs|size", "main", own, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grant_allows(g, c.op, c.label, c.origin), c.allowed) << c.op << " " << c.label;
}

// shell_operation strips "plugin:" to get the form the grant list uses, and gives nullopt for a
// name without it, which marks a launcher command. The refusal text keeps the full name. origin_of
// lower-cases scheme and host, keeps the port and drops path, query and fragment.
TEST(GrantList, CommandNamesAndRefusalText) {
  EXPECT_EQ(shell_operation("plugin:window|close"), "window|close");
  EXPECT_EQ(shell_operation("launch_minecraft"), std::nullopt);
  EXPECT_EQ(acl_refusal_text("plugin:process|restart"), "Command plugin:process|restart not allowed by ACL");
  EXPECT_EQ(origin_of("vantorine://localhost/settings?x#y"), "vantorine://localhost");
  EXPECT_EQ(origin_of("HTTPS://Login.Example:8443/a"), "https://login.example:8443");
  // An address without a "//" part yields an empty origin, not an error.
  EXPECT_EQ(origin_of("about:blank"), "");
}

// "/home/ab" starts with the characters of "/home/a", yet its last part is "ab" and not "a", so it
// is outside. Dots are resolved before the comparison: "/home/a/../b" becomes "/home/b", outside,
// and "/home/a/./x/../y" becomes "/home/a/y", inside. The root itself counts as inside, and a
// final slash on it changes nothing.
TEST(PathScope, ComparesWholeParts) {
  struct Case {
    const char* path;
    const char* root;
    bool inside;
  } cases[] = {
      {"/home/a", "/home/a", true},          {"/home/a/x/y.txt", "/home/a", true}, {"/home/a/x", "/home/a/", true},
      {"/home/ab", "/home/a", false},        {"/home/ab/x", "/home/a", false},     {"/home/a/../b", "/home/a", false},
      {"/home/a/./x/../y", "/home/a", true}, {"/home", "/home/a", false},          {"relative/x", "/home/a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_within(c.path, c.root), c.inside) << c.path << " in " << c.root;
}

TEST(PathScope, FollowsLinksAndRefusesRelativePaths) {
  // The process id keeps runs going on at the same time apart; the removal below clears what an
  // interrupted run with the same id left behind.
  fs::path base = fs::temp_directory_path() / ("vt-scope-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "home");
  fs::create_directories(base / "outside");
  std::ofstream(base / "outside" / "secret.txt") << "x";
  fs::create_directory_symlink(base / "outside", base / "home" / "link");
  // The first list holds the folders that are open, the second those refused even inside them;
  // none are refused here.
  PathScope scope{{base / "home"}, {}};

  // new.txt does not exist. A file about to be created must pass, so the check can't require the
  // last part to be there.
  EXPECT_TRUE(check_path_scope((base / "home" / "new.txt").string(), scope).ok());
  // As text this lies under home, but the link leads to outside/secret.txt, and the resolved place
  // is what counts.
  EXPECT_FALSE(check_path_scope((base / "home" / "link" / "secret.txt").string(), scope).ok());
  EXPECT_FALSE(check_path_scope((base / "home" / ".." / "outside" / "secret.txt").string(), scope).ok());
  // Refused whatever the working directory is, as a relative path has no fixed place to compare.
  EXPECT_FALSE(check_path_scope("home/new.txt", scope).ok());
  auto refused = check_path_scope("/etc/passwd", scope);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "forbidden path: /etc/passwd");
  fs::remove_all(base);
}

// PathUse decides what happens to a link in last position. A read follows it, so "out" is refused
// because its target lies outside; entry and tree act on the name itself, so the same path passes.
// Links before the last part are followed for every use: "out/x.txt" is refused even as an entry.
// On success the result is the path to act on, and for "out/" that is "out" without the separator,
// so the operation can't slip through to the target.
TEST(PathScope, AnEntryIsTheLastLinkItselfAndAnUnresolvablePathIsRefused) {
  fs::path base = fs::temp_directory_path() / ("vt-entry-" + std::to_string(::getpid()));
  fs::path home = base / "home";
  fs::remove_all(base);
  fs::create_directories(home);
  fs::create_directories(base / "outside");
  fs::create_directory_symlink(base / "outside", home / "out");
  // Two links naming each other: nothing behind them resolves.
  fs::create_symlink(home / "loop-b", home / "loop-a");
  // Links may be created before their target exists, so the order of these two does not matter.
  fs::create_symlink(home / "loop-a", home / "loop-b");
  PathScope scope{{home}, {}};
  struct Case {
    fs::path path;
    // What the caller will do with the path, which settles whether a final link is followed.
    PathUse use;
    std::optional<fs::path> acts_on;  // none: refused
  } cases[] = {
      {home / "out", PathUse::read, std::nullopt},
      {home / "out", PathUse::entry, home / "out"},
      {home / "out", PathUse::tree, home / "out"},
      {home / "out/", PathUse::tree, home / "out"},
      {home / "out" / "x.txt", PathUse::entry, std::nullopt},
      {home / "out" / "..", PathUse::tree, std::nullopt},  // the folder above the target
      {home / "loop-a", PathUse::read, std::nullopt},
      {home / "loop-a" / "x.txt", PathUse::read, std::nullopt},
      {home / "loop-a" / "x.txt", PathUse::entry, std::nullopt},
      {home / "loop-a", PathUse::entry, home / "loop-a"},  // the link itself can go
  };
  for (const auto& c : cases) {
    auto r = check_path_scope(c.path.string(), scope, c.use);
    // Turning a refusal into nullopt lets one comparison cover both outcomes: a path accepted with
    // the wrong result fails as well as a wrong decision.
    EXPECT_EQ(r.ok() ? std::optional<fs::path>(*r) : std::nullopt, c.acts_on)
        << c.path << " use " << static_cast<int>(c.use) << (r.ok() ? "" : ": " + r.error());
  }
  fs::remove_all(base);
}

TEST(PathScope, RootsAreTheAppFolderAndHomeAndTheBuiltInGrantNamesNone) {
  // The final 1 overwrites a value already set, so the expected folders don't depend on the
  // account running the test.
  setenv("HOME", "/home/player", 1);
  setenv("XDG_DATA_HOME", "/home/player/.local/share", 1);
  GrantList both;
  // $APPDATA stands for the data folder plus the identifier, $HOME for the home folder. Roots come
  // back in the order of these entries, and both stay although the first lies inside the second.
  both.fs_scope = {"$APPDATA", "$HOME"};
  auto roots = scope_roots(both, "net.hollowfen.vantorine");
  EXPECT_EQ(roots, (std::vector<fs::path>{"/home/player/.local/share/net.hollowfen.vantorine", "/home/player"}));
  // With no roots there is no folder a path could lie in, so file operations are refused even
  // where the operation itself is granted.
  EXPECT_TRUE(scope_roots(context().grants, "net.hollowfen.vantorine").empty());
}

TEST(AddressLimits, OpenerPatternsAndShellPattern) {
  const auto& g = context().grants;
  std::string shell_pattern = (*context().config.plugin_settings("shell"))["open"];
  struct Case {
    const char* url;
    bool opener;
    bool shell;
  } cases[] = {
      {"https://hollowfen.net/tienda", true, true},
      {"http://x", true, false},  // the shell wants a word character and more
      {"mailto:ana@example.org", true, true},
      {"tel:123456", true, true},
      {"https://", true, false},
      {"ftp://files.example/x", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {" https://x.y", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener_url_allowed(g, c.url), c.opener) << c.url;
    EXPECT_EQ(shell_open_allowed(shell_pattern, c.url), c.shell) << c.url;
  }
}

// What the system's opener would take as a second argument or a file to mail.
TEST(AddressLimits, ControlCharactersAndMailAttachmentsAreRefused) {
  const auto& g = context().grants;
  std::string shell_pattern = (*context().config.plugin_settings("shell"))["open"];
  // For mail addresses the parameter names are judged after repeated unescaping: "%2561ttach"
  // becomes "%61ttach" and then "attach". Unescaping can also uncover separators, so
  // "x%26attachment%3D" hides a second parameter. The word is refused as a name but not as a
  // value, so "subject=attach" passes, as does the longer name "attached", and a web address may
  // use "attach" freely.
  struct Case {
    // A std::string and not a char pointer, because one row holds a zero byte. Its length of 25 is
    // 23 characters, the zero and the final b; without it the text would end at the zero.
    std::string url;
    bool allowed;
  } cases[] = {
      {"https://hollowfen.net/a\nb", false},
      {"https://hollowfen.net/a\rb", false},
      {"https://hollowfen.net/a\tb", false},
      {std::string("https://hollowfen.net/a\0b", 25), false},
      {"https://hollowfen.net/a\x7f", false},
      {"mailto:ana@example.org\n--help", false},
      {"mailto:ana@example.org?attach=/home/p/.local/share/token.key", false},
      {"mailto:ana@example.org?subject=hi&attachment=/etc/passwd", false},
      {"mailto:ana@example.org?ATTACH=/etc/passwd", false},
      {"mailto:ana@example.org?Attachment=x", false},
      {"mailto:ana@example.org?%61ttach=/etc/passwd", false},
      {"mailto:ana@example.org?attach", false},
      // Escaped names, other separators and unseen marks around a name.
      {"mailto:ana@example.org?attach%3D/etc/passwd", false},
      {"mailto:ana@example.org?%2561ttach=/etc/passwd", false},
      {"mailto:ana@example.org?subject=x;attach=/etc/passwd", false},
      {"mailto:ana@example.org?subject=x?attach=/etc/passwd", false},
      {"mailto:ana@example.org?subject=x%26attachment%3D/etc/passwd", false},
      {"mailto:ana@example.org%3Fattach=/etc/passwd", false},
      {"mailto:ana@example.org?%09attach=/etc/passwd", false},
      {"mailto:ana@example.org?%C2%A0attach%00=/etc/passwd", false},
      {"mailto:ana@example.org?+attach+=/etc/passwd", false},
      // C1 controls, separators, bidirectional overrides and isolates, and
      // bytes that are not UTF-8 (a lone 0x85 is a line end in Latin-1).
      {"mailto:ana@example.org\xC2\x85--help", false},
      {"https://hollowfen.net/a\xC2\x80z", false},
      {"https://hollowfen.net/a\xC2\x9Fz", false},
      {"https://hollowfen.net/a\xE2\x80\xA8z", false},
      {"https://hollowfen.net/a\xE2\x80\xA9z", false},
      {"https://hollowfen.net/\xE2\x80\xAAx", false},
      {"https://hollowfen.net/\xE2\x80\xAEgnp.exe", false},
      {"https://hollowfen.net/\xE2\x81\xA6x", false},
      {"https://hollowfen.net/\xE2\x81\xA9x", false},
      {"https://hollowfen.net/a\x85", false},
      {"https://hollowfen.net/caf\xC3\xA9\xC2\xA0\xE2\x80\xA7\xE2\x80\xAF\xE2\x81\xA5", true},
      {"mailto:ana@example.org?subject=%2561ttach;body=attachments", true},
      {"mailto:ana@example.org?subject=attach&body=attachment%3D1", true},
      {"mailto:ana@example.org?attached=1", true},
      {"https://hollowfen.net/?attach=1", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener_url_allowed(g, c.url), c.allowed) << c.url;
    EXPECT_EQ(shell_open_allowed(shell_pattern, c.url), c.allowed) << c.url;
  }
}

// Encodes one code point as UTF-8, taking six bits at a time for the trailing bytes. U+200E takes
// the three-byte branch and gives E2 80 8E. Surrogates and values above U+10FFFF are not checked,
// and the tables below hold neither.
std::string utf8(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) return {static_cast<char>(0xc0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3f))};
  if (c < 0x10000)
    return {static_cast<char>(0xe0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3f)),
            static_cast<char>(0x80 | (c & 0x3f))};
  // Four bytes for the planes above U+FFFF: U+E0001 gives F3 A0 80 81.
  return {static_cast<char>(0xf0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3f)),
          static_cast<char>(0x80 | ((c >> 6) & 0x3f)), static_cast<char>(0x80 | (c & 0x3f))};
}

// The format characters show as nothing, so a link can read as another
// (U+200E and U+200F, U+061C, the zero-width ones, the tags): each run of
// them is refused at both its ends, its neighbours are letters, signs or
// unassigned and pass.
TEST(AddressLimits, FormatCharactersAreRefused) {
  const auto& g = context().grants;
  std::string shell_pattern = (*context().config.plugin_settings("shell"))["open"];
  // Both ends are inclusive; a character standing alone is written as a range with equal ends and
  // is simply tried twice.
  const std::pair<char32_t, char32_t> format[] = {
      {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},   {0x070f, 0x070f},
      {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},   {0x202a, 0x202e},
      {0x2060, 0x2064},   {0x2066, 0x206f},   {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
      {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
      {0xe0020, 0xe007f},
  };
  // Characters right next to the ranges above. U+2065 sits in the gap between U+2064 and U+2066,
  // so joining those two ranges into one would fail here.
  const char32_t shown[] = {0x00ac,  0x00ae,  0x0606,  0x061b,  0x061d,  0x06de,  0x070e,  0x0892,
                            0x08e3,  0x180f,  0x200a,  0x2010,  0x2065,  0x2070,  0xfefe,  0xfffc,
                            0x110be, 0x110ce, 0x13440, 0x1bca4, 0x1d172, 0x1d17b, 0xe0002, 0xe0080};
  for (const auto& [first, last] : format)
    for (char32_t c : {first, last}) {
      // The "x" keeps the character in the middle of the address; the mail case below puts it at
      // the very end.
      std::string url = "https://hollowfen.net/tienda" + utf8(c) + "x";
      EXPECT_FALSE(opener_url_allowed(g, url)) << std::hex << "U+" << static_cast<unsigned>(c);
      EXPECT_FALSE(shell_open_allowed(shell_pattern, url)) << std::hex << "U+" << static_cast<unsigned>(c);
      EXPECT_FALSE(opener_url_allowed(g, "mailto:ana@example.org?subject=" + utf8(c)))
          << std::hex << "U+" << static_cast<unsigned>(c);
    }
  for (char32_t c : shown) {
    std::string url = "https://hollowfen.net/tienda" + utf8(c) + "x";
    EXPECT_TRUE(opener_url_allowed(g, url)) << std::hex << "U+" << static_cast<unsigned>(c);
    EXPECT_TRUE(shell_open_allowed(shell_pattern, url)) << std::hex << "U+" << static_cast<unsigned>(c);
  }
}

// A mail program puts the address's values into its headers and body: an
// escaped CR or LF, in any case, once or twice escaped, anywhere after
// "mailto:" could add a header; the same escape in a web address is a path
// byte the browser keeps escaped.
TEST(AddressLimits, AMailAddressWithAnEscapedLineBreakIsRefused) {
  const auto& g = context().grants;
  std::string shell_pattern = (*context().config.plugin_settings("shell"))["open"];
  // "%250A" unescapes to "%0A" and then to a line feed, so one pass would miss it. "%0" is cut
  // short and is no escape, and "50%25%20off" comes out as "50% off" without a break, so both
  // pass.
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"mailto:ana@example.org?subject=Hola%0d%0aBcc:eve@example.org", false},
      {"mailto:ana@example.org?subject=Hola%0D%0ABcc:eve@example.org", false},
      {"mailto:ana@example.org?body=l%C3%ADnea%0Aotra", false},
      {"mailto:ana@example.org?body=una%0dotra", false},
      {"mailto:ana@example.org?body=una%250Aotra", false},
      {"mailto:ana@example.org%0ABcc:eve@example.org", false},
      {"MAILTO:ana@example.org?subject=a%0ab", false},
      {"mailto:ana@example.org?subject=Hola%20y%20adi%C3%B3s&body=%0", true},
      {"mailto:ana@example.org?subject=50%25%20off", true},
      {"https://hollowfen.net/a%0Ab", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opener_url_allowed(g, c.url), c.allowed) << c.url;
    EXPECT_EQ(shell_open_allowed(shell_pattern, c.url), c.allowed) << c.url;
  }
}

// The window's own origin loads whether or not a link was followed. Another http or https address
// goes outside if the user followed a link to it and is refused otherwise; other schemes are
// refused. "localhost.evil.example" begins with the text of the own origin, so comparing prefixes
// would let it in.
TEST(AddressLimits, TheMainWindowLoadsOnlyItsOwnPage) {
  struct Case {
    const char* url;
    bool link_followed;
    Navigation outcome;
  } cases[] = {
      {"vantorine://localhost/", false, Navigation::load},
      {"vantorine://localhost/settings?tab=1", true, Navigation::load},
      {"https://hollowfen.net/tienda", true, Navigation::open_outside},
      {"HTTP://hollowfen.net/", true, Navigation::open_outside},
      {"https://hollowfen.net/tienda", false, Navigation::refuse},  // a script, a form, a redirect
      {"vantorine://localhost.evil.example/", true, Navigation::refuse},
      {"vantorine://user@localhost/", true, Navigation::refuse},
      {"file:///etc/passwd", true, Navigation::refuse},
      {"mailto:ana@example.org", true, Navigation::refuse},
      {"about:blank", false, Navigation::refuse},
      {"javascript:alert(1)", true, Navigation::refuse},
      {"https", true, Navigation::refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(main_window_navigation(c.url, "vantorine://localhost", c.link_followed), c.outcome)
        << c.url << (c.link_followed ? " followed" : "");
}

// A star takes any run of characters, an empty one included, and the rest must match literally. In
// "aXbYbZc" the first star can take "X" and the second "YbZ".
TEST(AddressLimits, GlobMatch) {
  EXPECT_TRUE(glob_match("https://*", "https://a"));
  EXPECT_TRUE(glob_match("*", ""));
  EXPECT_TRUE(glob_match("a*b*c", "aXbYbZc"));
  EXPECT_FALSE(glob_match("a*b", "a"));
  EXPECT_FALSE(glob_match("https://*", "http://a"));
}

}  // namespace
}  // namespace vt::shell
