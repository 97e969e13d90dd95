/*
 * Keeps JSON objects in memory under their store names and reads each from its file on first use.
 * The public methods take the mutex and then go through `load`, which hands back a pointer into
 * the map. Edits change only that memory copy until `save` writes the whole object out.
 */
#include "shell/store.h"

#include "base/safe_name.h"
#include "platform/atomic_file.h"
#include "platform/data_dir.h"

namespace vt::shell {

// The caller must hold `mu_`, which is not recursive. The pointer stays good while other stores
// are added, since map nodes do not move, but `reload` ends it.
Result<json*> JsonStores::load(const std::string& name) {
  if (!is_safe_name(name)) return err("invalid store name: " + name);
  auto it = stores_.find(name);
  if (it != stores_.end()) return &it->second;
  json doc = json::object();
  std::error_code ec;
  if (std::filesystem::exists(folder_ / name, ec)) {
    VT_TRY_ASSIGN(text, read_file(folder_ / name));
    auto parsed = parse_json(text);
    if (!parsed || !parsed->is_object()) return err("store " + name + " is not a JSON object");
    doc = std::move(*parsed);
  }
  return &stores_.emplace(name, std::move(doc)).first->second;
}

Result<json> JsonStores::get(const std::string& name, const std::string& key) {
  std::lock_guard lock(mu_);
  VT_TRY_ASSIGN(doc, load(name));
  auto it = doc->find(key);
  // An absent key reads as null, just like a stored null; `entries` can tell them apart.
  return it == doc->end() ? json(nullptr) : *it;
}

Status JsonStores::set(const std::string& name, const std::string& key, json value) {
  std::lock_guard lock(mu_);
  VT_TRY_ASSIGN(doc, load(name));
  (*doc)[key] = std::move(value);
  return {};
}

Result<bool> JsonStores::remove(const std::string& name, const std::string& key) {
  std::lock_guard lock(mu_);
  VT_TRY_ASSIGN(doc, load(name));
  return doc->erase(key) > 0;
}

Result<json> JsonStores::entries(const std::string& name) {
  std::lock_guard lock(mu_);
  VT_TRY_ASSIGN(doc, load(name));
  return *doc;
}

Status JsonStores::clear(const std::string& name) {
  std::lock_guard lock(mu_);
  VT_TRY_ASSIGN(doc, load(name));
  *doc = json::object();
  return {};
}

Status JsonStores::save(const std::string& name) {
  std::lock_guard lock(mu_);
  VT_TRY_ASSIGN(doc, load(name));
  // The launcher's own folder, where the secrets are too.
  VT_TRY(platform::make_private_dir(folder_));
  return write_file_atomic(folder_ / name, dump_pretty(*doc));
}

Status JsonStores::reload(const std::string& name) {
  std::lock_guard lock(mu_);
  // Erasing first makes `load` go to the file, so unsaved edits are lost.
  stores_.erase(name);
  VT_TRY(load(name));
  return {};
}

}  // namespace vt::shell
