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

// One transfer's working values, shared with libcurl's callbacks.
struct Transfer {
  Response head;
  const Request* request = nullptr;
  std::string url;                     // the address the current answer came from
  std::optional<std::string> refusal;  // a redirect not followed
  bool head_final = false;             // the answer's head is complete and no redirect follows
  bool head_delivered = false;
  bool stopped_by_head = false;
  bool stopped_by_chunk = false;
  const HeadHandler* on_head = nullptr;
  const ChunkHandler* on_chunk = nullptr;
  std::string* body = nullptr;  // send(): the body kept here
};

// A 3xx with a Location is followed by libcurl, so its head is not the answer.
bool is_followed_redirect(const Response& head) {
  return head.status >= 300 && head.status <= 399 && head.status != 304 && head.header("location");
}

size_t on_header_line(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  std::string_view line(data, len);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new answer (after a 1xx or a redirect) starts over.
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
    if (is_followed_redirect(t->head) && t->request) {
      // Checked before libcurl asks the next address anything.
      auto target = redirect_target(t->url, *t->head.header("location"), t->request->redirects);
      Status checked = target ? (t->request->check_redirect ? t->request->check_redirect(*target) : Status())
                              : Status(target.take_error());
      if (!checked) {
        t->refusal = checked.error();
        return 0;
      }
      t->url = std::move(*target);
      return len;
    }
    if (t->head.status >= 200 && !is_followed_redirect(t->head)) {
      t->head_final = true;
      if (t->on_head && !t->head_delivered) {
        t->head_delivered = true;
        if (!(*t->on_head)(t->head)) {
          t->stopped_by_head = true;
          return 0;
        }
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
  if (t->body) {
    t->body->append(data, len);
    return len;
  }
  if (t->on_chunk && !(*t->on_chunk)(std::string_view(data, len))) {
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

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  return static_cast<StallWatch*>(user)->still_moving(dlnow + ulnow) ? 0 : 1;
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

  Result<Response> perform(const Request& request, Transfer& t) {
    std::lock_guard lock(mu);
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return err("error sending request: could not start the transfer");
    CURL* handle = easy.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    const std::string url = well_formed_url(request.url);
    t.request = &request;
    t.url = url;
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (!options.user_agent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (options.connect_timeout)
      curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout->count()));
    if (options.total_timeout)
      curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout->count()));
    std::optional<StallWatch> stall;
    if (options.stall_timeout) {
      stall.emplace(*options.stall_timeout);
      curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
      curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &*stall);
      curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto add_header = [&](const std::string& line) {
      curl_slist* next = curl_slist_append(headers.get(), line.c_str());
      if (next) {
        headers.release();
        headers.reset(next);
      }
    };
    for (const auto& h : request.headers) add_header(h.name + ": " + h.value);
    // No 100-continue round trip before a body.
    add_header("Expect:");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, MimeDeleter> mime;
    const bool is_get = request.method == "GET";
    if (!request.multipart.empty()) {
      mime.reset(curl_mime_init(handle));
      for (const auto& p : request.multipart) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_name(part, p.name.c_str());
        curl_mime_data(part, p.data.data(), p.data.size());
        if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
        if (!p.content_type.empty()) curl_mime_type(part, p.content_type.c_str());
      }
      curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
      if (request.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "HEAD") {
      curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (is_get && request.body.empty()) {
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
      if (!request.body.empty() || request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
      }
      if (request.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header_line);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &t);

    CURLcode rc = curl_easy_perform(handle);
    easy.reset();  // the buffers above outlive the handle
    std::string detail = stall && stall->stalled ? stall->text()
                         : errbuf[0]             ? std::string(trim(errbuf))
                                                 : curl_easy_strerror(rc);

    if (t.refusal) return err(*t.refusal);
    if (rc == CURLE_OK) {
      if (t.on_head && !t.head_delivered) {
        t.head_delivered = true;
        (*t.on_head)(t.head);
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
  Transfer t;
  std::string body;
  t.body = &body;
  auto r = impl_->perform(request, t);
  if (r.ok()) r->body = std::move(body);
  return r;
}

Result<Response> Client::stream(const Request& request, const HeadHandler& on_head, const ChunkHandler& on_chunk) {
  Transfer t;
  t.on_head = on_head ? &on_head : nullptr;
  t.on_chunk = on_chunk ? &on_chunk : nullptr;
  return impl_->perform(request, t);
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
