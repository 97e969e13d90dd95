#include "base/http_client.h"
#include "base/url_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/raw_peer.h"
#include "support/temp_dir.h"
#include "support/world.h"

namespace vt::http {
namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world().reset();
    world().set_fixtures(dir_.path());
    auto c = Client::create({.user_agent = "vantorine-test/1"});
    ASSERT_TRUE(c.ok()) << c.error();
    client_ = std::move(*c);
  }
  static vt::test::World& world() { return vt::test::shared_world(); }
  void fixture(const std::string& name, const std::string& data) {
    std::ofstream(dir_ / name, std::ios::binary) << data;
  }
  Response get(const std::string& url) {
    auto r = client_->send({.url = url});
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? *r : Response{};
  }

  vt::test::TempDir dir_;
  std::unique_ptr<Client> client_;
};

TEST_F(HttpClientTest, GetAnswersStatusHeadersAndBodyAndSendsTheUserAgent) {
  fixture("a.txt", "hello");
  auto r = get(world().url("/static/a.txt"));
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.is_success());
  EXPECT_EQ(r.body, "hello");
  EXPECT_EQ(r.header("CONTENT-type"), "application/octet-stream");
  EXPECT_EQ(r.content_length(), 5u);
  EXPECT_FALSE(r.body_error);
  EXPECT_EQ(world().log().at(0)["headers"]["user-agent"], "vantorine-test/1");
}

TEST_F(HttpClientTest, ReusesItsConnectionAcrossRequests) {
  fixture("a.txt", "hello");
  get(world().url("/static/a.txt"));
  get(world().url("/static/a.txt"));
  auto log = world().log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["peer_port"], log[1]["peer_port"]);
}

// Ids and download addresses come from the server and from Modrinth; a space
// or an '&' in them must still name the same thing, not fail locally.
TEST_F(HttpClientTest, AddressesFromOutsideValuesAreSent) {
  fixture("My Mod ñ.jar", "jar");
  auto file = get(world().url("/static/My Mod ñ.jar"));
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "jar");

  get(world().url("/api/modpack/info?id=" + percent_encode("pack 1&x=2")));
  auto log = world().log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["path"], "/static/My%20Mod%20%C3%B1.jar");
  EXPECT_EQ(log[1]["query"], (json{{"id", {"pack 1&x=2"}}}));
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotAFailure) {
  world().script({{"path", "/x"}, {"status", 503}, {"body", "down"}});
  auto r = get(world().url("/x"));
  EXPECT_EQ(r.status, 503);
  EXPECT_FALSE(r.is_success());
  EXPECT_EQ(r.body, "down");
}

TEST_F(HttpClientTest, PostsBodiesWithTheirHeaders) {
  auto json_post = client_->send({.method = "POST",
                                  .url = world().url("/api/j"),
                                  .headers = {{"Content-Type", "application/json"}, {"X-A", "1"}},
                                  .body = R"({"k":"v"})"});
  ASSERT_TRUE(json_post.ok()) << json_post.error();
  auto multipart = client_->send({.method = "POST",
                                  .url = world().url("/api/m"),
                                  .multipart = {{"variant", "slim"}, {"file", "PNGDATA", "skin.png", "image/png"}}});
  ASSERT_TRUE(multipart.ok()) << multipart.error();

  auto log = world().log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["body"], R"({"k":"v"})");
  EXPECT_EQ(log[0]["headers"]["content-type"], "application/json");
  EXPECT_EQ(log[0]["headers"]["x-a"], "1");
  EXPECT_FALSE(log[0]["headers"].contains("expect"));
  std::string ct = log[1]["headers"]["content-type"];
  EXPECT_EQ(ct.rfind("multipart/form-data; boundary=", 0), 0u) << ct;
  std::string body = log[1]["body"];
  EXPECT_NE(body.find("name=\"variant\"\r\n\r\nslim"), std::string::npos) << body;
  EXPECT_NE(body.find("name=\"file\"; filename=\"skin.png\"\r\nContent-Type: image/png\r\n\r\nPNGDATA"),
            std::string::npos)
      << body;
}

TEST_F(HttpClientTest, FollowsRedirectsUpToTen) {
  fixture("f.bin", "final");
  world().script({{"path", "/r1"}, {"redirect", "/r2"}});
  world().script({{"path", "/r2"}, {"redirect", "/static/f.bin"}, {"status", 307}});
  auto r = get(world().url("/r1"));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "final");

  // A stream's handlers see the final answer only, never a redirect's body.
  world().script({{"path", "/r0"}, {"status", 302}, {"body", "not this"}, {"headers", {{"Location", "/r1"}}}});
  std::vector<long> heads;
  std::string got;
  auto streamed = client_->stream(
      {.url = world().url("/r0")}, [&](const Response& head) { return heads.push_back(head.status), true; },
      [&](std::string_view chunk) { return got += chunk, true; });
  ASSERT_TRUE(streamed.ok()) << streamed.error();
  EXPECT_EQ(heads, std::vector<long>{200});
  EXPECT_EQ(got, "final");

  world().script({{"path", "/loop"}, {"redirect", "/loop"}});
  auto loop = client_->send({.url = world().url("/loop")});
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error(), "error sending request: Maximum (10) redirects followed");
  int hops = 0;
  for (auto& e : world().log()) hops += e["path"] == "/loop";
  EXPECT_EQ(hops, 11);  // the first request and ten redirects
}

TEST_F(HttpClientTest, RefusesSchemesOtherThanHttpAlsoOnRedirect) {
  fixture("secret", "local file");
  const std::string file_url = "file://" + (dir_ / "secret").string();
  world().script({{"path", "/to-file"}, {"redirect", file_url}});
  for (const auto& url : {file_url, world().url("/to-file"), std::string("ftp://127.0.0.1:1/x")}) {
    auto r = client_->send({.url = url});
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().rfind("error sending request: ", 0), 0u) << r.error();
  }
}

// Which redirects may be followed: never from https to plain http; for a
// request that carries a secret none to another scheme, host or port (the
// default port spelt out is the same origin). A refusal names only the
// target's origin, never its path or query.
TEST(RedirectTarget, KeepsTheRequestsTrust) {
  constexpr auto any = Redirects::any_origin;
  constexpr auto same = Redirects::same_origin;
  const struct {
    const char* from;
    const char* location;
    Redirects rule;
    const char* result;  // the target, or the refusal's text
    bool ok;
  } cases[] = {
      {"http://127.0.0.1:5/a/b", "c?x=1", any, "http://127.0.0.1:5/a/c?x=1", true},
      {"http://127.0.0.1:5/a", "/b", same, "http://127.0.0.1:5/b", true},
      {"https://login.example/a", "https://LOGIN.example:443/b", same, "https://LOGIN.example:443/b", true},
      {"http://a.example/x", "https://b.example/y", any, "https://b.example/y", true},
      {"https://a.example/x", "//cdn.example/y", any, "https://cdn.example/y", true},
      {"https://a.example/x", "http://a.example/y", any, "Redirect from https to http refused: http://a.example:80",
       false},
      {"https://a.example/x", "HTTP://b.example:8080/y", any,
       "Redirect from https to http refused: http://b.example:8080", false},
      {"https://a.example/x", "http://a.example/y", same, "Redirect to another host refused: http://a.example:80",
       false},
      {"https://login.example/token", "https://evil.example/steal?refresh_token=abc#f", same,
       "Redirect to another host refused: https://evil.example:443", false},
      {"http://127.0.0.1:5/token", "http://127.0.0.1:6/token", same,
       "Redirect to another host refused: http://127.0.0.1:6", false},
      {"http://127.0.0.1:5/token", "http://localhost:5/token", same,
       "Redirect to another host refused: http://localhost:5", false},
      {"http://127.0.0.1:5/token", "//other.example/token", same,
       "Redirect to another host refused: http://other.example:80", false},
  };
  for (const auto& c : cases) {
    auto r = redirect_target(c.from, c.location, c.rule);
    ASSERT_EQ(r.ok(), c.ok) << c.from << " -> " << c.location << ": " << (r.ok() ? *r : r.error());
    EXPECT_EQ(r.ok() ? *r : r.error(), c.result) << c.from << " -> " << c.location;
  }
}

// End to end: the secret request's 307 to another listener is refused
// before anything is sent there, while one on its own origin is followed
// with method and body; a request without a secret goes on; a redirect
// check of the caller sees each address and its refusal ends the request.
TEST_F(HttpClientTest, RedirectsKeepTheRequestsTrust) {
  vt::test::World elsewhere;
  world().script({{"path", "/token"}, {"redirect", elsewhere.url("/token?k=v")}, {"status", 307}});
  world().script({{"path", "/here"}, {"redirect", "/there"}, {"status", 307}});
  const Request secret{.method = "POST",
                       .url = world().url("/token"),
                       .body = "refresh_token=VT-rt-1",
                       .redirects = Redirects::same_origin};
  auto refused = client_->send(secret);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Redirect to another host refused: " + elsewhere.url());
  EXPECT_EQ(elsewhere.log().size(), 0u);

  Request at_home = secret;
  at_home.url = world().url("/here");
  ASSERT_TRUE(client_->send(at_home).ok());
  auto log = world().log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2]["path"], "/there");
  EXPECT_EQ(log[2]["method"], "POST");
  EXPECT_EQ(log[2]["body"], "refresh_token=VT-rt-1");

  ASSERT_TRUE(client_->send({.url = world().url("/token")}).ok());
  EXPECT_EQ(elsewhere.log().size(), 1u);

  world().script({{"path", "/hop"}, {"redirect", "/token"}});
  std::vector<std::string> seen;
  auto checked = client_->send({.url = world().url("/hop"), .check_redirect = [&](std::string_view url) {
                                  seen.emplace_back(url);
                                  return seen.size() < 2 ? Status() : Status(err("not there"));
                                }});
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error(), "not there");
  EXPECT_EQ(seen, (std::vector<std::string>{world().url("/token"), elsewhere.url("/token?k=v")}));
  EXPECT_EQ(elsewhere.log().size(), 1u);
}

// Only a redirect status with one Location is followed. Two Location lines
// (another host first, this one's own path last), however each name is
// spelt, are a malformed answer, and a 304 or 300 with a Location is the
// answer it is: for a request carrying a secret, nothing reaches the other
// listener, by send or by stream.
TEST_F(HttpClientTest, OnlyARedirectStatusWithOneLocationIsFollowed) {
  vt::test::World elsewhere;
  const struct {
    long status;
    const char* second_location;  // the name of a second Location line, if any
    const char* refusal;          // empty: the answer comes back as it is
  } cases[] = {
      {307, "Location", "Redirect with more than one Location refused"},
      {302, "Location", "Redirect with more than one Location refused"},
      {307, "location", "Redirect with more than one Location refused"},
      {301, "LOCATION", "Redirect with more than one Location refused"},
      {304, nullptr, ""},
      {300, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << (c.second_location ? c.second_location : "-"));
    world().reset();
    json answer = {{"path", "/token"}, {"redirect", elsewhere.url("/token")}, {"status", c.status}};
    if (c.second_location) answer["headers"] = {{c.second_location, "/home"}};
    world().script(answer);
    std::vector<std::string> checked;
    const Request secret{.method = "POST",
                         .url = world().url("/token"),
                         .body = "refresh_token=VT-rt-1",
                         .redirects = Redirects::same_origin,
                         .check_redirect = [&](std::string_view url) { return checked.emplace_back(url), Status(); }};
    auto sent = client_->send(secret);
    std::vector<long> heads;
    auto streamed = client_->stream(
        secret, [&](const Response& head) { return heads.push_back(head.status), true; }, nullptr);
    for (const auto* r : {&sent, &streamed}) {
      if (*c.refusal) {
        ASSERT_FALSE(r->ok());
        EXPECT_EQ(r->error(), c.refusal);
      } else {
        ASSERT_TRUE(r->ok()) << r->error();
        EXPECT_EQ((*r)->status, c.status);
      }
    }
    EXPECT_EQ(heads, *c.refusal ? std::vector<long>{} : std::vector<long>{c.status});
    EXPECT_EQ(checked, std::vector<std::string>{});
    EXPECT_EQ(world().log().size(), 2u);
    EXPECT_EQ(elsewhere.log().size(), 0u);
  }
}

// 307 and 308 ask the next address with the same method and body; 301 and
// 302 ask a POST again as a GET without its body, 303 anything but GET/HEAD.
TEST_F(HttpClientTest, TheRedirectStatusDecidesTheNextMethod) {
  const struct {
    long status;
    const char* method;
    const char* next_method;
    bool body_kept;
  } cases[] = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false}, {303, "POST", "GET", false},
      {303, "PUT", "GET", false},  {302, "PUT", "PUT", true},   {307, "POST", "POST", true},
      {308, "PUT", "PUT", true},   {301, "GET", "GET", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.method);
    world().reset();
    world().script({{"path", "/from"}, {"redirect", "/to"}, {"status", c.status}});
    const bool with_body = std::string(c.method) != "GET";
    auto r = client_->send({.method = c.method, .url = world().url("/from"), .body = with_body ? "k=v" : ""});
    ASSERT_TRUE(r.ok()) << r.error();
    auto log = world().log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1]["path"], "/to");
    EXPECT_EQ(log[1]["method"], c.next_method);
    EXPECT_EQ(log[1]["body"], c.body_kept ? "k=v" : "");
  }
}

// As libcurl did when it followed: the caller's Authorization and Cookie
// go only to the first address's origin, other headers everywhere.
TEST_F(HttpClientTest, CredentialsStayWithTheFirstAddresssOrigin) {
  vt::test::World elsewhere;
  world().script({{"path", "/a"}, {"redirect", "/b"}});
  world().script({{"path", "/b"}, {"redirect", elsewhere.url("/c")}});
  auto r = client_->send(
      {.url = world().url("/a"), .headers = {{"Authorization", "Bearer VT-at-1"}, {"Cookie", "s=1"}, {"X-A", "1"}}});
  ASSERT_TRUE(r.ok()) << r.error();
  auto here = world().log();
  ASSERT_EQ(here.size(), 2u);
  EXPECT_EQ(here[1]["headers"]["authorization"], "Bearer VT-at-1");
  EXPECT_EQ(here[1]["headers"]["cookie"], "s=1");
  auto there = elsewhere.log();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_FALSE(there[0]["headers"].contains("authorization"));
  EXPECT_FALSE(there[0]["headers"].contains("cookie"));
  EXPECT_EQ(there[0]["headers"]["x-a"], "1");
}

// Each hop's Location is resolved against the address that answered it, not
// the first one: a relative one after a hop to another listener stays there.
TEST_F(HttpClientTest, ARelativeLocationIsResolvedAgainstTheLastHop) {
  vt::test::World elsewhere;
  world().script({{"path", "/a"}, {"redirect", elsewhere.url("/dir/b")}});
  elsewhere.script({{"path", "/dir/b"}, {"redirect", "c?x=1"}});
  std::vector<std::string> seen;
  auto r = client_->send({.url = world().url("/a"), .check_redirect = [&](std::string_view url) {
                            seen.emplace_back(url);
                            return Status();
                          }});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(seen, (std::vector<std::string>{elsewhere.url("/dir/b"), elsewhere.url("/dir/c?x=1")}));
  EXPECT_EQ(world().log().size(), 1u);
  auto there = elsewhere.log();
  ASSERT_EQ(there.size(), 2u);
  EXPECT_EQ(there[1]["path"], "/dir/c");
}

TEST_F(HttpClientTest, TellsAFailedSendFromAFailedBodyRead) {
  auto refused = client_->send({.url = "http://127.0.0.1:1/x"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("error sending request: ", 0), 0u) << refused.error();

  fixture("big.bin", std::string(100000, 'x'));
  world().script({{"path", "/static/big.bin"}, {"drop_after", 1000}, {"times", 1}});
  auto cut = get(world().url("/static/big.bin"));
  EXPECT_EQ(cut.status, 200);
  ASSERT_TRUE(cut.body_error);
  EXPECT_EQ(cut.body_error->rfind("error reading response body: ", 0), 0u) << *cut.body_error;

  // The client is still usable after a broken connection.
  EXPECT_EQ(get(world().url("/static/big.bin")).body.size(), 100000u);
}

TEST_F(HttpClientTest, StreamsChunksAndStopsWhereTheCallerSays) {
  const std::string data(300000, 'z');
  fixture("s.bin", data);
  std::string got;
  long head_status = 0;
  auto r = client_->stream(
      {.url = world().url("/static/s.bin")},
      [&](const Response& head) {
        head_status = head.status;
        return true;
      },
      [&](std::string_view chunk) {
        got += chunk;
        return true;
      });
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(head_status, 200);
  EXPECT_TRUE(r->body.empty());
  EXPECT_EQ(got, data);

  int chunks = 0;
  auto head_stop = client_->stream(
      {.url = world().url("/static/s.bin")}, [](const Response&) { return false; },
      [&](std::string_view) { return ++chunks, true; });
  ASSERT_TRUE(head_stop.ok()) << head_stop.error();
  EXPECT_EQ(head_stop->status, 200);
  EXPECT_FALSE(head_stop->body_error);
  EXPECT_EQ(chunks, 0);

  auto chunk_stop =
      client_->stream({.url = world().url("/static/s.bin")}, nullptr, [](std::string_view) { return false; });
  ASSERT_TRUE(chunk_stop.ok()) << chunk_stop.error();
  EXPECT_TRUE(chunk_stop->body_error);
}

TEST_F(HttpClientTest, GivesUpOnAStalledTransfer) {
  auto c = Client::create({.stall_timeout = std::chrono::seconds(1)});
  ASSERT_TRUE(c.ok());
  world().script({{"path", "/slow"}, {"delay_ms", 4000}, {"status", 200}, {"body", "late"}});
  auto start = std::chrono::steady_clock::now();
  auto r = (*c)->send({.url = world().url("/slow")});
  EXPECT_FALSE(r.ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
}

// A document read into memory stops at its size ceiling, with a text naming
// the address (without its query) and the limit; a stream has no ceiling.
// An answer that never ends is cut soon after the ceiling, long before the
// world would stop sending it.
TEST_F(HttpClientTest, ADocumentStopsAtItsSizeCeiling) {
  constexpr std::size_t kMiB = 1 << 20;
  auto small = Client::create({.max_document_bytes = kMiB}).value();
  std::string piece = "[";
  while (piece.size() < 65536) piece += "0,";
  world().script({{"path", "/endless.json"}, {"endless", true}, {"body", piece}});
  auto endless = small->send({.url = world().url("/endless.json?token=VT-at-1")});
  ASSERT_FALSE(endless.ok());
  EXPECT_EQ(endless.error(), "The document at " + world().url("/endless.json") + " is larger than 1 MiB");
  json sent;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       sent.is_null() && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    sent = world().set_state(json::object())["endless_sent"];
  ASSERT_TRUE(sent.is_number());
  EXPECT_LT(sent.get<std::size_t>(), 16 * kMiB);  // the world gives up at 32 MiB

  fixture("at.bin", std::string(kMiB, 'a'));
  fixture("over.bin", std::string(kMiB + 1, 'o'));
  auto at = small->send({.url = world().url("/static/at.bin")});
  ASSERT_TRUE(at.ok()) << at.error();
  EXPECT_EQ(at->body.size(), kMiB);
  std::size_t streamed = 0;
  auto over = small->stream({.url = world().url("/static/over.bin")}, nullptr,
                            [&](std::string_view chunk) { return streamed += chunk.size(), true; });
  ASSERT_TRUE(over.ok()) << over.error();
  EXPECT_EQ(streamed, kMiB + 1);
}

// 20 bytes a second pass the stall rule; the time ceiling ends them, for a
// document but not for a stream.
TEST_F(HttpClientTest, ADocumentStopsAtItsTimeCeiling) {
  auto small =
      Client::create({.stall_timeout = std::chrono::seconds(60), .max_document_time = std::chrono::seconds(2)})
          .value();
  world().script({{"path", "/slow.json"}, {"body", std::string(400, ' ')}, {"trickle", {{"bytes", 20}}}});
  auto slow = small->send({.url = world().url("/slow.json?code=VT-c-1")});
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error(), "The document at " + world().url("/slow.json") + " took longer than 2 s");
  world().script({{"path", "/slow.bin"}, {"body", std::string(100, 's')}, {"trickle", {{"bytes", 20}}}});
  std::string trickled;
  auto slow_stream = small->stream({.url = world().url("/slow.bin")}, nullptr,
                                   [&](std::string_view chunk) { return trickled += chunk, true; });
  ASSERT_TRUE(slow_stream.ok()) << slow_stream.error();
  EXPECT_FALSE(slow_stream->body_error);
  EXPECT_EQ(trickled, std::string(100, 's'));
}

// A folded first header line on a later request of the same client once made
// libcurl free a header it still used (seen under AddressSanitizer).
TEST(HttpClientRawAnswers, FoldedFirstHeaderOnALaterRequestIsRefusedAndTheClientGoesOn) {
  const std::string plain = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  vt::test::RawPeer peer({plain, "HTTP/1.1 200 OK\r\n X: 1\r\nContent-Length: 2\r\n\r\nok", plain});
  auto client = Client::create().value();

  auto first = client->send({.url = peer.url("/a")});
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->body, "ok");
  auto folded = client->send({.url = peer.url("/b")});
  ASSERT_FALSE(folded.ok());
  EXPECT_EQ(folded.error().rfind("error sending request: ", 0), 0u) << folded.error();
  auto after = client->send({.url = peer.url("/c")});
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(after->body, "ok");
}
}  // namespace
}  // namespace vt::http
