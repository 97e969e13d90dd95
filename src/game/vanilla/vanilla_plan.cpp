/*
 * Turns the parsed version file and asset index into lists of downloads, sending no request
 * itself. Lookups go through member and path_to, which answer null for a missing step, so a
 * malformed entry is left out or marked as skipped and does not fail the whole plan. The pointers
 * they return lead into the caller's document and last only as long as it does.
 */
#include "game/vanilla/vanilla_plan.h"

namespace vt {
namespace {

const json* member(const json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// Takes a null record, so the result of path_to can be passed in unchecked. The destination comes
// from dirs.library, and a path it refuses drops the entry.
std::optional<LibraryFile> download_of(const json* d, const GameDirs& dirs, bool natives) {
  if (!d || !d->is_object()) return std::nullopt;
  const json* url = member(*d, "url");
  const json* path = member(*d, "path");
  if (!url || !url->is_string() || !path || !path->is_string()) return std::nullopt;
  auto dest = dirs.library(path->get<std::string>());
  if (!dest) return std::nullopt;
  return LibraryFile{url->get<std::string>(), std::move(dest.value()), natives, file_check_of(*d)};
}

}  // namespace

// With no keys at all the answer is `v` itself.
const json* path_to(const json& v, std::initializer_list<std::string_view> keys) {
  const json* cur = &v;
  for (auto k : keys) {
    cur = member(*cur, k);
    if (!cur) return nullptr;
  }
  return cur;
}

// With the rules [allow; disallow for "osx"], "windows" is allowed because the second rule is
// passed over, while "osx" is first allowed and then disallowed. An empty `rules` array leaves the
// starting value, so the library is disallowed.
bool library_allowed(const json& library, std::string_view os_name) {
  const json* rules = member(library, "rules");
  if (!rules || !rules->is_array()) return true;
  bool allowed = false;
  for (const auto& rule : *rules) {
    const json* action = member(rule, "action");
    const bool allow = action && action->is_string() && action->get<std::string>() == "allow";
    const json* name = path_to(rule, {"os", "name"});
    if (name && name->is_string() && name->get<std::string>() != os_name) continue;
    allowed = allow;
  }
  return allowed;
}

std::vector<LibraryFile> library_files(const json& version, const GameDirs& dirs, const TargetPlatform& target) {
  std::vector<LibraryFile> out;
  const json* libraries = member(version, "libraries");
  if (!libraries || !libraries->is_array()) return out;
  for (const auto& library : *libraries) {
    if (!library_allowed(library, target.os_name)) continue;
    // The two lookups are independent: a library may give both files, only one, or none, as when
    // it has no classifier for the target.
    if (auto a = download_of(path_to(library, {"downloads", "artifact"}), dirs, false)) out.push_back(*a);
    if (auto n = download_of(path_to(library, {"downloads", "classifiers", target.natives_classifier}), dirs, true))
      out.push_back(*n);
  }
  return out;
}

std::optional<FileCheck> client_jar_check(const json& version) {
  const json* record = path_to(version, {"downloads", "client"});
  return record ? file_check_of(*record) : std::nullopt;
}

std::optional<FileCheck> asset_index_check(const json& version) {
  const json* record = path_to(version, {"assetIndex"});
  return record ? file_check_of(*record) : std::nullopt;
}

std::optional<std::vector<AssetObject>> asset_objects(const json& index, const GameDirs& dirs,
                                                      std::string_view assets_base) {
  const json* objects = member(index, "objects");
  if (!objects || !objects->is_object()) return std::nullopt;
  std::vector<AssetObject> out;
  out.reserve(objects->size());
  // vt::json keeps object keys in a std::map: ascending byte order.
  for (const auto& [name, entry] : objects->items()) {
    AssetObject object{name, std::nullopt, {}};
    const json* hash = member(entry, "hash");
    if (hash && hash->is_string()) {
      const std::string h = hash->get<std::string>();
      // The hash gives both the place and the address, and is cut only after asset_object accepted
      // it: "ab12…" is fetched from assets_base + "/ab/ab12…".
      if (auto dest = dirs.asset_object(h)) {
        object.dest = std::move(dest.value());
        object.url = std::string(assets_base) + "/" + h.substr(0, 2) + "/" + h;
        // The index's size bounds the download: an answer that never ends
        // is cut off just past it.
        std::optional<std::uint64_t> size;
        // A negative, fractional or missing size leaves `size` empty; the hash is still passed on.
        if (const json* s = member(entry, "size"); s && s->is_number_unsigned()) size = s->get<std::uint64_t>();
        object.check = sha1_check(h, size);
      }
    }
    out.push_back(std::move(object));
  }
  return out;
}

}  // namespace vt
