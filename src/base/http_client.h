#pragma once
// The HTTP client of the whole core, over libcurl: http and https only,
// certificates checked against the system's store. Each request is a
// transfer of its own; one Client shares its connections between them.
// Calls from several threads wait for each other.
//
// Redirects are followed here, not by libcurl, so that each is checked on
// the address really asked next: an answer 301, 302, 303, 307 or 308 with
// one Location, at most 10 of them ("error sending request: Maximum (10)
// redirects followed"), never one from https to http. 307 and 308 keep the
// method and body; 301 and 302 ask a POST again as a GET, 303 anything but
// GET and HEAD; Authorization and Cookie go only to the first address's
// origin. Such an answer with more than one Location fails ("Redirect with
// more than one Location refused"); any other 3xx is an answer like any.
//
// Error texts: "error sending request: ..." when no answer's head came back
// (the request may be retried), Response::body_error "error reading response
// body: ..." when the head came but the body broke off. Neither ever holds a
// header value or a body. A redirect not followed fails the request with
// the refusal's text (see redirect_target and Request::check_redirect). A
// document over its ceiling fails with "The document at <address> is
// larger than <size>" or "... took longer than <time>" (the address without
// its query).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::http {

struct Header {
  std::string name;
  std::string value;
};

struct MultipartPart {
  std::string name;
  std::string data;
  std::string filename;      // empty: a plain text field
  std::string content_type;  // empty: none sent
};

enum class Redirects {
  any_origin,
  // For a request that carries a secret: a redirect to another scheme, host
  // or port fails with "Redirect to another host refused: SCHEME://HOST:PORT".
  same_origin,
};

// The address a redirect leads to, passed before it is requested; a failure
// ends the request with its text.
using RedirectCheck = std::function<Status(std::string_view url)>;

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::string body;                      // sent as is (with method POST/PUT/...)
  std::vector<MultipartPart> multipart;  // non-empty: a multipart/form-data body
  Redirects redirects = Redirects::any_origin;
  RedirectCheck check_redirect;  // empty: none beyond `redirects`
};

// The address a redirect from `from` to `location` (absolute or relative)
// leads to, when `rule` lets it be followed: never from https to http. A
// refusal's text names only the target's origin, never its path or query.
Result<std::string> redirect_target(std::string_view from, std::string_view location, Redirects rule);

struct Response {
  long status = 0;
  std::vector<Header> headers;  // as received; look up with header()
  std::string body;
  // Set when the answer's head arrived but reading its body failed.
  std::optional<std::string> body_error;

  // Case-insensitive; the last one when given twice.
  std::optional<std::string> header(std::string_view name) const;
  // Content-Length when given as a plain number.
  std::optional<std::uint64_t> content_length() const;
  bool is_success() const { return status >= 200 && status <= 299; }
};

struct ClientOptions {
  std::string user_agent;  // empty: none of the launcher's own
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> total_timeout;
  // Give up on a transfer once fewer than 1 KiB moved in the last window
  // this long (a trickle is a stall too).
  std::optional<std::chrono::milliseconds> stall_timeout;
  // A document read into memory by send() stops at this size or this long
  // after the request began (redirects included), and nothing of it is
  // kept. stream() has neither ceiling: its caller decides.
  std::uint64_t max_document_bytes = std::uint64_t{16} << 20;
  std::chrono::milliseconds max_document_time = std::chrono::minutes(5);
};

// Called once when the head of the answer has arrived (a redirect followed
// is no answer: neither handler sees it); answering false stops the
// transfer (no body is read).
using HeadHandler = std::function<bool(const Response& head)>;
// Called for each piece of the body as it arrives; answering false stops
// the transfer with an error.
using ChunkHandler = std::function<bool(std::string_view chunk)>;

class Client {
 public:
  static Result<std::unique_ptr<Client>> create(ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends the request and reads the whole answer. Fails (with the client's
  // text, never a header value) when the request could not be sent or no
  // answer came back.
  Result<Response> send(const Request& request);

  // Streams the body to `on_chunk` instead of keeping it. The Response
  // answered has no body; body_error tells a failed body read.
  Result<Response> stream(const Request& request, const HeadHandler& on_head, const ChunkHandler& on_chunk);

 private:
  struct Impl;
  explicit Client(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vt::http
