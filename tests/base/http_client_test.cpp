#include "base/http_client.h"
#include "base/url_encoding.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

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

  world().script({{"path", "/loop"}, {"redirect", "/loop"}});
  auto loop = client_->send({.url = world().url("/loop")});
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error().rfind("error sending request: ", 0), 0u) << loop.error();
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
