/*
 * Finds, downloads and installs updates of the launcher for the page. A check stores the release
 * it found and gives the page a numeric handle; the install operation takes that handle back, so
 * the page cannot supply a release of its own. Both work in spawned tasks, and install progress
 * goes to the page as numbered channel messages. Sending, spawning, starting the installer and
 * exiting go through hooks, which the shell's registration fills in.
 */
#include "shell/plugins/updater.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "base/args.h"
#include "base/endpoints.h"
#include "base/json_read.h"
#include "platform/installer.h"
#include "shell/shell.h"

namespace vt::shell {

namespace {

constexpr const char* kDownloadOp = "plugin:updater|download_and_install";

// Releases the page was offered, by the handle it got with them.
class Offers {
 public:
  // Handles count up from 1 and are not reused. Releases are not removed either, so the page can
  // retry with the same handle after a failed install.
  std::uint64_t add(update::Release release) {
    std::lock_guard lock(mu_);
    offers_[next_] = std::move(release);
    return next_++;
  }
  // Returns a copy, so the lock is not held during a download and a later check cannot disturb the
  // release in use.
  std::optional<update::Release> find(std::uint64_t rid) const {
    std::lock_guard lock(mu_);
    auto it = offers_.find(rid);
    if (it == offers_.end()) return std::nullopt;
    return it->second;
  }

 private:
  mutable std::mutex mu_;
  std::map<std::uint64_t, update::Release> offers_;
  std::uint64_t next_ = 1;
};

json description(std::uint64_t rid, const update::Release& r, const std::string& current) {
  return {{"rid", rid},
          {"currentVersion", current},
          {"version", r.version_text},
          {"date", r.pub_date ? json(*r.pub_date) : json(nullptr)},
          {"body", r.notes ? json(*r.notes) : json(nullptr)},
          {"rawJson", r.document}};
}

// Accepts an object such as {"__channel": 7} and yields 7, the number that progress messages are
// sent to.
Result<std::int64_t> read_channel(const json& v) {
  if (!v.is_object() || !v.contains("__channel") || !v["__channel"].is_number_integer())
    return invalid_type(v, "a channel");
  return v["__channel"].get<std::int64_t>();
}

}  // namespace

// Swaps the public base for the configured one and keeps the rest. With public base "P" and base
// "B", "P/x" becomes "B/x".
std::string rebase_endpoint(const std::string& endpoint, std::string_view public_base, std::string_view base) {
  if (public_base == base || endpoint.compare(0, public_base.size(), public_base) != 0) return endpoint;
  std::string_view rest = std::string_view(endpoint).substr(public_base.size());
  // The match must end at a path or query boundary: "P2/x" also starts with "P" but names
  // something else and stays as it is.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?') return endpoint;
  return std::string(base) + std::string(rest);
}

update::UpdaterSettings updater_settings(const ApplicationConfig& config) {
  update::UpdaterSettings s;
  s.current_version = config.version;
  if (const json* p = config.plugin_settings("updater"); p && p->is_object()) {
    // Only the first endpoint is used; with none, or one that is not a string, the default of the
    // settings stays.
    if (auto e = p->find("endpoints"); e != p->end() && e->is_array() && !e->empty() && (*e)[0].is_string())
      s.endpoint = (*e)[0].get<std::string>();
    if (auto k = p->find("pubkey"); k != p->end() && k->is_string()) s.public_key = k->get<std::string>();
  }
  s.endpoint =
      rebase_endpoint(s.endpoint, service_info(Service::ServerApi).public_default, service_url(Service::ServerApi));
  if (const char* root = std::getenv("SYSTEMROOT"); root && *root) s.install.system_root = root;
  s.install.launcher_args = platform::own_arguments();
  return s;
}

void register_updater_operations(Dispatcher& d, update::UpdaterSettings settings, UpdaterHooks hooks) {
  // hooks.start is copied here, so this line must come before hooks is moved from below.
  auto updater = std::make_shared<const update::Updater>(std::move(settings), hooks.start);
  auto offers = std::make_shared<Offers>();
  auto shared_hooks = std::make_shared<const UpdaterHooks>(std::move(hooks));
  // One download and install at a time: a second would start a second installer.
  auto installing = std::make_shared<std::atomic<bool>>(false);

  d.add("updater|check", [updater, offers, shared_hooks](const PageContext&, const json&, Reply reply) {
    shared_hooks->spawn([updater, offers, reply = std::move(reply)] {
      auto found = updater->check();
      if (!found) return reply(found.take_error());
      // Finding no update is a success and answers null, distinct from the error above.
      if (!*found) return reply(json(nullptr));
      std::uint64_t rid = offers->add(**found);
      reply(description(rid, **found, updater->settings().current_version));
    });
  });

  d.add("updater|download_and_install",
        [updater, offers, shared_hooks, installing](const PageContext& page, const json& args, Reply reply) {
          auto rid = take_arg(args, kDownloadOp, "rid", read_u64);
          if (!rid) return reply(rid.take_error());
          auto channel = take_arg(args, kDownloadOp, "onEvent", read_channel);
          if (!channel) return reply(channel.take_error());
          auto release = offers->find(*rid);
          if (!release) return reply(err("no update with that handle was offered"));
          // exchange sets the flag and reads its old value in one step, so of two simultaneous
          // requests only one goes on. It comes after the argument checks, which would otherwise
          // return with the flag still set.
          if (installing->exchange(true)) return reply(err("An update is already in progress."));
          // Copied because the task may run after the page context is gone.
          std::string label = page.label;
          shared_hooks->spawn([updater, shared_hooks, installing, label, ch = *channel, release = std::move(*release),
                               reply = std::move(reply)] {
            const UpdaterHooks& h = *shared_hooks;
            std::int64_t index = 0;
            bool closed = false;
            // Messages are numbered from 0 in sending order. After three of them, 0 to 2, the end
            // notice carries index 3.
            auto send = [&](const json& message) { h.send(label, ch, {{"index", index++}, {"message", message}}); };
            // The end notice closes the channel once nothing more goes on it.
            auto close = [&] {
              if (!closed) h.send(label, ch, {{"index", index}, {"end", true}});
              closed = true;
            };
            auto bytes = updater->download(release, send);
            if (!bytes) {
              close();
              // Cleared before the reply, so a page that retries on the error is not turned away.
              installing->store(false);
              return reply(bytes.take_error());
            }
            // The first message from install is sent and the channel closed right behind it, while
            // install is still running.
            Status installed = updater->install(release, *bytes, [&](const json& message) {
              send(message);
              close();
            });
            // Covers an install that returned without calling back; otherwise closed is already
            // set and nothing is sent.
            close();
            if (!installed) {
              installing->store(false);
              return reply(installed.take_error());
            }
            // The installer runs now; the launcher ends without answering.
            h.exit(0);
          });
        });
}

void register_updater_plugin(Shell& shell, const UpdaterOverrides& overrides) {
  auto settings = updater_settings(shell.context().config);
  if (overrides.public_key) settings.public_key = *overrides.public_key;
  UpdaterHooks hooks;
  hooks.spawn = [&shell](std::function<void()> task) { shell.app().runtime().spawn(std::move(task)); };
  hooks.send = [&shell](const std::string& label, std::int64_t channel, const json& message) {
    // The message is sent from a worker task, so it is handed to the main thread, with copies that
    // outlive this call.
    shell.run_on_main([&shell, label, channel, message] { shell.send_channel(label, channel, message); });
  };
  hooks.start = platform::start_installer;
  // _Exit ends the process at once, without running destructors or exit handlers, unless the
  // caller supplied its own exit.
  hooks.exit = overrides.exit ? overrides.exit : [](int code) { std::_Exit(code); };
  register_updater_operations(shell.dispatcher(), std::move(settings), std::move(hooks));
}

}  // namespace vt::shell
