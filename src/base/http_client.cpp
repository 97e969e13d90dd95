#include "base/http_client.h"

#include "base/status_phrases.h"
#include "base/url_encoding.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <deque>
#include <mutex>

namespace vt::http {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
  std::string text() const { return scheme + "://" + host + ":" + port; }
};

std::optional<std::string> url_part(CURLU* u, CURLUPart what, unsigned flags = 0) {
  char* part = nullptr;
  if (curl_url_get(u, what, &part, flags) != CURLUE_OK || !part) return std::nullopt;
  std::string out(part);
  curl_free(part);
  return out;
}

std::optional<Origin> origin_of(CURLU* u) {
  auto scheme = url_part(u, CURLUPART_SCHEME);
  auto host = url_part(u, CURLUPART_HOST);
  auto port = url_part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return std::nullopt;
  return Origin{lower(*scheme), lower(*host), *port};
}

// The statuses that are redirects; any other 3xx is an answer like any.
bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What a request's caller wants of its final answer; a redirect's answer
// reaches none of it.
struct Sink {
  const HeadHandler* on_head = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  std::string* body = nullptr;  // send(): the body kept here
  std::uint64_t max_body = 0;
};

// One hop's working values, shared with libcurl's callbacks.
struct Transfer {
  Response head;
  const Sink* sink = nullptr;
  bool head_final = false;  // the answer's head (not a 1xx) is complete
  bool redirect = false;    // the answer is a redirect: its body is not read
  bool head_delivered = false;
  bool stopped_by_head = false;
  bool stopped_by_chunk = false;
  bool too_large = false;  // the document passed its size ceiling
};

size_t on_header_line(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  std::string_view line(data, len);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a 1xx) starts over.
    t->head = Response{};
    t->head_final = false;
    auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      auto code = trim(line.substr(sp + 1)).substr(0, 3);
      long status = 0;
      std::from_chars(code.data(), code.data() + code.size(), status);
      t->head.status = status;
    }
    return len;
  }
  if (trim(line).empty()) {
    if (t->head_final || t->head.status < 200) return len;  // after trailers, or a 1xx
    t->head_final = true;
    if (is_redirect_status(t->head.status) && t->head.header("location")) {
      // Decided on before the next request; this answer's body is not read.
      t->redirect = true;
      return 0;
    }
    if (t->sink->on_head && !t->head_delivered) {
      t->head_delivered = true;
      if (!(*t->sink->on_head)(t->head)) {
        t->stopped_by_head = true;
        return 0;
      }
    }
    return len;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0 && line.front() != ' ' && line.front() != '\t')
    t->head.headers.push_back({std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1)))});
  return len;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  if (std::string* body = t->sink->body) {
    if (body->size() + len > t->sink->max_body) {
      t->too_large = true;
      return 0;
    }
    body->append(data, len);
    return len;
  }
  if (t->sink->on_chunk && !(*t->sink->on_chunk)(std::string_view(data, len))) {
    t->stopped_by_chunk = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  return len;
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// A transfer counts as stalled once fewer than kStallBytes moved in the last
// `window`; a trickle of a few bytes a second is no progress.
constexpr curl_off_t kStallBytes = 1024;

struct StallWatch {
  using Clock = std::chrono::steady_clock;
  explicit StallWatch(std::chrono::milliseconds w) : window(w) { samples.push_back({Clock::now(), 0}); }

  // False once stalled; samples older than the window are dropped, keeping
  // the newest of them as the count at the window's start.
  bool still_moving(curl_off_t moved) {
    const auto now = Clock::now();
    if (moved < samples.back().second) samples.clear();  // a redirect's answer counts afresh
    // Samples a thirty-second of the window apart are fine enough.
    if (samples.empty() || now - samples.back().first >= window / 32) samples.push_back({now, moved});
    while (samples.size() > 1 && samples[1].first <= now - window) samples.pop_front();
    const auto& start = samples.front();
    if (start.first > now - window) return true;  // not a whole window yet
    if (moved - start.second >= kStallBytes) return true;
    stalled = true;
    return false;
  }
  std::string text() const {
    return "transfer stalled: less than " + std::to_string(kStallBytes) + " bytes in " +
           std::to_string(window.count()) + " ms";
  }

  std::chrono::milliseconds window;
  std::deque<std::pair<Clock::time_point, curl_off_t>> samples;
  bool stalled = false;
};

// What the progress callback watches over all hops of one request.
struct Watch {
  std::optional<StallWatch> stall;
  std::optional<std::chrono::steady_clock::time_point> document_deadline;
  bool document_late = false;
};

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* w = static_cast<Watch*>(user);
  if (w->document_deadline && std::chrono::steady_clock::now() >= *w->document_deadline) {
    w->document_late = true;
    return 1;
  }
  return w->stall && !w->stall->still_moving(dlnow + ulnow) ? 1 : 0;
}

constexpr int kMaxRedirects = 10;

// Where the next request of a redirect chain goes, and how.
struct Hop {
  std::string url;
  std::string method;
  bool body = true;         // false once a redirect turned the request into a GET
  bool credentials = true;  // Authorization and Cookie: only on the first address's origin
};

std::optional<Origin> origin_of_url(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;
  return origin_of(u.get());
}

// An address fit for an error text: no credentials, query or fragment.
std::string address_without_query(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (u && curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) == CURLUE_OK) {
    for (CURLUPart part :
         {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT})
      curl_url_set(u.get(), part, nullptr, 0);
    if (auto plain = url_part(u.get(), CURLUPART_URL)) return *plain;
  }
  return url.substr(0, url.find_first_of("?#"));
}

std::string size_text(std::uint64_t bytes) {
  if (bytes > 0 && bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes > 0 && bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string time_text(std::chrono::milliseconds t) {
  const auto ms = t.count();
  if (ms > 0 && ms % 60000 == 0) return std::to_string(ms / 60000) + " min";
  if (ms > 0 && ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

bool is_credential_header(const Header& h) { return iequals(h.name, "authorization") || iequals(h.name, "cookie"); }

// One request's chain of hops, carried from step to step.
struct Chain {
  Chain(const Request& request, const Sink& sink, const ClientOptions& options)
      : request(request), sink(sink), options(options) {
    if (options.stall_timeout) watch.stall.emplace(*options.stall_timeout);
    if (sink.body) watch.document_deadline = start + options.max_document_time;
  }
  Chain(const Chain&) = delete;
  Chain& operator=(const Chain&) = delete;

  const Request& request;
  const Sink& sink;
  const ClientOptions& options;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Watch watch;
  Hop hop{well_formed_url(request.url), request.method};
  const std::optional<Origin> first_origin = origin_of_url(hop.url);
  int followed = 0;  // redirects followed so far
};

// One hop's libcurl handle and the buffers it reads; the handle is declared
// last so that it goes first.
struct Easy {
  char errbuf[CURL_ERROR_SIZE] = {0};
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  std::unique_ptr<curl_mime, MimeDeleter> mime;
  std::unique_ptr<CURL, EasyDeleter> handle;
};

// A fresh handle to `c.hop.url`, set as every hop is: http and https only,
// certificates checked, no redirect followed by libcurl.
Status open_handle(Easy& e, CURLSH* share, const Chain& c) {
  e.handle.reset(curl_easy_init());
  if (!e.handle) return err("error sending request: could not start the transfer");
  CURL* handle = e.handle.get();
  curl_easy_setopt(handle, CURLOPT_SHARE, share);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, e.errbuf);
  curl_easy_setopt(handle, CURLOPT_URL, c.hop.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  if (!c.options.user_agent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, c.options.user_agent.c_str());
  if (c.options.connect_timeout)
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(c.options.connect_timeout->count()));
  return {};
}

// What is left of the time-out, and the stall and document watch, which
// span the whole chain rather than one hop.
void set_time_limits(CURL* handle, Chain& c) {
  if (c.options.total_timeout) {
    auto left = *c.options.total_timeout -
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - c.start);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left.count())));
  }
  if (c.watch.stall || c.watch.document_deadline) {
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &c.watch);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  }
}

// The request's headers, credentials only where the hop may have them.
void set_headers(Easy& e, const Chain& c) {
  auto add_header = [&](const std::string& line) {
    curl_slist* next = curl_slist_append(e.headers.get(), line.c_str());
    if (next) {
      e.headers.release();
      e.headers.reset(next);
    }
  };
  for (const auto& h : c.request.headers)
    if (c.hop.credentials || !is_credential_header(h)) add_header(h.name + ": " + h.value);
  // No 100-continue round trip before a body.
  add_header("Expect:");
  curl_easy_setopt(e.handle.get(), CURLOPT_HTTPHEADER, e.headers.get());
}

// The hop's method, with the request's body unless a redirect turned it
// into a GET.
void set_method_and_body(Easy& e, const Chain& c) {
  CURL* handle = e.handle.get();
  const Request& request = c.request;
  const Hop& hop = c.hop;
  if (hop.body && !request.multipart.empty()) {
    e.mime.reset(curl_mime_init(handle));
    for (const auto& p : request.multipart) {
      curl_mimepart* part = curl_mime_addpart(e.mime.get());
      curl_mime_name(part, p.name.c_str());
      curl_mime_data(part, p.data.data(), p.data.size());
      if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
      if (!p.content_type.empty()) curl_mime_type(part, p.content_type.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, e.mime.get());
    if (hop.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  } else if (hop.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else if (hop.method == "GET" && (!hop.body || request.body.empty())) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else {
    if (!request.body.empty() || hop.method == "POST") {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
    }
    if (hop.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
}

// Sends the hop, the answer's head and body going to `t`.
CURLcode run(Easy& e, Transfer& t) {
  CURL* handle = e.handle.get();
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &t);
  CURLcode rc = curl_easy_perform(handle);
  e.handle.reset();  // the buffers it read outlive the handle
  return rc;
}

// Why a hop broke off: the stall, else libcurl's own words.
std::string failure_detail(const Easy& e, const Watch& watch, CURLcode rc) {
  return watch.stall && watch.stall->stalled ? watch.stall->text()
         : e.errbuf[0]                       ? std::string(trim(e.errbuf))
                                             : curl_easy_strerror(rc);
}

// The hop's answer, or why there is none.
Result<Response> hop_outcome(const Chain& c, Transfer& t, CURLcode rc, const std::string& detail) {
  // Nothing of a document over its ceiling is kept.
  if (t.too_large)
    return err("The document at " + address_without_query(c.hop.url) + " is larger than " +
               size_text(t.sink->max_body));
  if (c.watch.document_late)
    return err("The document at " + address_without_query(c.hop.url) + " took longer than " +
               time_text(c.options.max_document_time));
  if (t.redirect) return std::move(t.head);
  if (rc == CURLE_OK) {
    if (t.sink->on_head && !t.head_delivered) {
      t.head_delivered = true;
      (*t.sink->on_head)(t.head);
    }
    return std::move(t.head);
  }
  if (t.stopped_by_head) return std::move(t.head);
  if (!t.head_final) return err("error sending request: " + detail);
  Response r = std::move(t.head);
  r.body_error = "error reading response body: " +
                 (t.stopped_by_chunk ? std::string("stopped by the receiver") : detail);
  return r;
}

// Where a redirect answer leads, when it may be followed.
Result<std::string> redirect_address(const Chain& c, const Response& answer) {
  std::size_t locations = 0;
  for (const auto& h : answer.headers) locations += iequals(h.name, "location");
  if (locations > 1) return err("Redirect with more than one Location refused");
  if (c.followed == kMaxRedirects)
    return err("error sending request: Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
  VT_TRY_ASSIGN(next, redirect_target(c.hop.url, *answer.header("location"), c.request.redirects));
  if (c.request.check_redirect) VT_TRY(c.request.check_redirect(next));
  return next;
}

// The next hop, to `next` after an answer of `status`.
void follow(Chain& c, std::string next, long status) {
  Hop& hop = c.hop;
  // 303 asks anything but GET and HEAD again as a GET, as libcurl does;
  // 301 and 302 only a POST (libcurl's default); 307 and 308 keep both.
  if (status == 303 ? hop.method != "GET" && hop.method != "HEAD" : status <= 302 && hop.method == "POST") {
    hop.method = "GET";
    hop.body = false;
  }
  hop.url = std::move(next);
  hop.credentials = c.first_origin && origin_of_url(hop.url) == c.first_origin;
  ++c.followed;
}

}  // namespace

struct Client::Impl {
  ClientOptions options;
  // Every transfer gets a fresh easy handle; connections and DNS answers are
  // kept across transfers in this share instead of in a reused handle.
  CURLSH* share = nullptr;
  std::mutex share_locks[CURL_LOCK_DATA_LAST];
  std::mutex mu;  // one transfer at a time

  ~Impl() {
    if (share) curl_share_cleanup(share);
  }

  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<Impl*>(user)->share_locks[data].lock();
  }
  static void unlock_share(CURL*, curl_lock_data data, void* user) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<Impl*>(user)->share_locks[data].unlock();
  }

  bool init_share() {
    share = curl_share_init();
    return share && curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
           curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::lock_share) == CURLSHE_OK &&
           curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock_share) == CURLSHE_OK &&
           curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
           curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK;
  }

  // Follows redirects itself: each one is checked on the address the next
  // request really goes to, before anything is sent there.
  Result<Response> perform(const Request& request, const Sink& sink) {
    std::lock_guard lock(mu);
    Chain c(request, sink, options);
    for (;;) {
      Transfer t;
      t.sink = &sink;
      auto answer = transfer(c, t);
      if (!t.redirect || !answer) return answer;
      VT_TRY_ASSIGN(next, redirect_address(c, *answer));
      follow(c, std::move(next), answer->status);
    }
  }

  // One request of the chain, to `c.hop.url`.
  Result<Response> transfer(Chain& c, Transfer& t) {
    Easy e;
    VT_TRY(open_handle(e, share, c));
    set_time_limits(e.handle.get(), c);
    set_headers(e, c);
    set_method_and_body(e, c);
    const CURLcode rc = run(e, t);
    return hop_outcome(c, t, rc, failure_detail(e, c.watch, rc));
  }
};

Client::Client(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Client::~Client() = default;

Result<std::unique_ptr<Client>> Client::create(ClientOptions options) {
  global_init();
  auto impl = std::make_unique<Impl>();
  impl->options = std::move(options);
  if (!impl->init_share()) return err("could not create the HTTP client");
  return std::unique_ptr<Client>(new Client(std::move(impl)));
}

Result<Response> Client::send(const Request& request) {
  std::string body;
  auto r = impl_->perform(request, {.body = &body, .max_body = impl_->options.max_document_bytes});
  if (r.ok()) r->body = std::move(body);
  return r;
}

Result<Response> Client::stream(const Request& request, const HeadHandler& on_head, const ChunkHandler& on_chunk) {
  return impl_->perform(request,
                        {.on_head = on_head ? &on_head : nullptr, .on_chunk = on_chunk ? &on_chunk : nullptr});
}

Result<std::string> redirect_target(std::string_view from, std::string_view location, Redirects rule) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  const std::string base(from);
  const std::string next(location);
  constexpr unsigned kFlags = CURLU_URLENCODE | CURLU_ALLOW_SPACE;
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), kFlags) != CURLUE_OK)
    return err("error sending request: an invalid address");
  auto here = origin_of(u.get());
  // Resolved as libcurl resolves it when it follows.
  if (!here || curl_url_set(u.get(), CURLUPART_URL, next.c_str(), kFlags) != CURLUE_OK)
    return err("error sending request: a redirect to an invalid address");
  auto there = origin_of(u.get());
  auto target = url_part(u.get(), CURLUPART_URL);
  if (!there || !target) return err("error sending request: a redirect to an invalid address");
  if (rule == Redirects::same_origin && !(*there == *here))
    return err("Redirect to another host refused: " + there->text());
  if (here->scheme == "https" && there->scheme == "http")
    return err("Redirect from https to http refused: " + there->text());
  return std::move(*target);
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (auto it = headers.rbegin(); it != headers.rend(); ++it)
    if (iequals(it->name, name)) return it->value;
  return std::nullopt;
}

std::optional<std::uint64_t> Response::content_length() const {
  auto v = header("content-length");
  if (!v || v->empty()) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  if (ec != std::errc() || end != v->data() + v->size()) return std::nullopt;
  return n;
}

}  // namespace vt::http
