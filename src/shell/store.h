#pragma once
// The key-value store plug-in: one JSON object per file, kept in memory and
// written whole (temporary file, then rename) on save.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace vt::shell {

class JsonStores {
 public:
  explicit JsonStores(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // `name` is a file name in the store folder ("settings.json").
  Result<json> get(const std::string& name, const std::string& key);
  Status set(const std::string& name, const std::string& key, json value);
  Result<bool> remove(const std::string& name, const std::string& key);
  Result<json> entries(const std::string& name);
  Status clear(const std::string& name);
  Status save(const std::string& name);
  // Drops the memory copy and reads the file again.
  Status reload(const std::string& name);

 private:
  Result<json*> load(const std::string& name);

  std::filesystem::path folder_;
  std::mutex mu_;
  std::map<std::string, json> stores_;
};

}  // namespace vt::shell
