// "fs|…": the page's file operations, each inside its scopes (and never on
// the launcher's secrets).
#include <chrono>

#include "base/args.h"
#include "base/json_read.h"
#include "platform/atomic_file.h"
#include "shell/acl.h"
#include "shell/plugins/plugin_args.h"
#include "shell/plugins/register.h"

namespace vt::shell {

namespace fs = std::filesystem;

namespace {

using Args = const json&;
using Op = const std::string&;

// With follow set, a link is described as what it leads to, so isSymlink can be true only without
// it. A missing entry is an error here, whereas path_exists answers false.
Result<json> stat_json(const fs::path& p, bool follow) {
  std::error_code ec;
  fs::file_status st = follow ? fs::status(p, ec) : fs::symlink_status(p, ec);
  if (ec || !fs::exists(st)) return err("failed to get metadata of " + p.string() + ": " + ec.message());
  json out = {{"isFile", fs::is_regular_file(st)},
              {"isDirectory", fs::is_directory(st)},
              {"isSymlink", fs::is_symlink(st)},
              {"size", 0}};
  if (fs::is_symlink(st)) {
    // The link's own size is the length of what it names; the library
    // reads times only through links, so a link answers none.
    auto named = fs::read_symlink(p, ec);
    // A link naming "a.txt" gets size 5, whatever the size of that file.
    if (!ec) out["size"] = named.native().size();
    return out;
  }
  if (fs::is_regular_file(st)) out["size"] = fs::file_size(p, ec);
  // The file clock may count from another epoch, so the time is converted to the system clock
  // first. The page gets milliseconds since the Unix epoch, and no mtime key at all if the time
  // cannot be read.
  auto mtime = fs::last_write_time(p, ec);
  if (!ec)
    out["mtime"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::file_clock::to_sys(mtime).time_since_epoch())
                       .count();
  return out;
}

// Turns the page's array of numbers into raw bytes: [72, 105] becomes "Hi". One bad element fails
// the whole argument, and an empty array gives an empty string. Zero bytes are kept, since the
// string carries its length.
Result<std::string> bytes_arg(const json& args, const std::string& op) {
  if (!args.is_object() || !args.contains("data"))
    return arg_error(op, "data", "command " + op + " missing required key data");
  const json& data = args["data"];
  if (!data.is_array()) return arg_error(op, "data", invalid_type(data, "a sequence").text);
  std::string out;
  out.reserve(data.size());
  for (const auto& b : data) {
    // The type test turns away negative and fractional numbers, and the range test turns away 256
    // and above, so the cast below loses nothing.
    if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
      return arg_error(op, "data", invalid_type(b, "u8").text);
    out += static_cast<char>(b.get<std::uint64_t>());
  }
  return out;
}

// An error while looking is not reported: the answer is then false. A link whose target is missing
// also answers false, because the test follows links.
Result<json> path_exists(const fs::path& p, Args, Op) {
  std::error_code ec;
  return json(fs::exists(p, ec));
}

Result<json> read_bytes(const fs::path& p, Args, Op) {
  VT_TRY_ASSIGN(bytes, read_file(p));
  json out = json::array();
  // Taking each byte as unsigned char keeps the numbers within 0 to 255; a signed char would turn
  // byte 255 into -1.
  for (unsigned char c : bytes) out.push_back(c);
  return out;
}

Result<json> read_text(const fs::path& p, Args, Op) {
  VT_TRY_ASSIGN(bytes, read_file(p));
  return json(bytes);
}

// Written to a temporary file and renamed into place: a link there is
// replaced, not written through.
Result<json> write_bytes(const fs::path& p, Args a, Op op) {
  // The data is read in full before the file is touched, so a bad argument leaves the old contents
  // in place.
  VT_TRY_ASSIGN(data, bytes_arg(a, op));
  VT_TRY(write_file_atomic(p, data));
  return json(nullptr);
}

Result<json> write_text(const fs::path& p, Args a, Op op) {
  VT_TRY_ASSIGN(data, string_arg(a, op, "data"));
  VT_TRY(write_file_atomic(p, data));
  return json(nullptr);
}

Result<json> make_dir(const fs::path& p, Args a, Op op) {
  VT_TRY_ASSIGN(recursive, optional_bool(a, op, "recursive"));
  std::error_code ec;
  // Only the recursive form makes missing parents. A folder that already exists is no error in
  // either form.
  if (recursive)
    fs::create_directories(p, ec);
  else
    fs::create_directory(p, ec);
  if (ec) return err("failed to create directory " + p.string() + ": " + ec.message());
  return json(nullptr);
}

Result<json> read_dir(const fs::path& p, Args, Op) {
  std::error_code ec;
  json out = json::array();
  // A failed open or step sets ec and ends the loop. The check after it then returns the error and
  // drops the names gathered so far.
  for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec so that one entry that cannot be examined does not end the listing; its
    // flags are then false. The first two tests follow links, so a link to a folder has both
    // isDirectory and isSymlink true.
    std::error_code e2;
    out.push_back({{"name", it->path().filename().string()},
                   {"isDirectory", it->is_directory(e2)},
                   {"isFile", it->is_regular_file(e2)},
                   {"isSymlink", it->is_symlink(e2)}});
  }
  if (ec) return err("failed to read directory " + p.string() + ": " + ec.message());
  return out;
}

// Neither removal follows a link: remove_all takes the link itself.
Result<json> remove_path(const fs::path& p, Args a, Op op) {
  VT_TRY_ASSIGN(recursive, optional_bool(a, op, "recursive"));
  std::error_code ec;
  // remove_all treats a missing path as success, so only the plain form reports one. The plain
  // form also fails on a folder that still has entries.
  if (recursive)
    fs::remove_all(p, ec);
  else if (!fs::remove(p, ec) && !ec)
    return err("failed to remove " + p.string() + ": no such file or directory");
  if (ec) return err("failed to remove " + p.string() + ": " + ec.message());
  return json(nullptr);
}

Result<json> stat_followed(const fs::path& p, Args, Op) { return stat_json(p, true); }
Result<json> stat_entry(const fs::path& p, Args, Op) { return stat_json(p, false); }

Result<json> truncate_file(const fs::path& p, Args a, Op op) {
  VT_TRY_ASSIGN(len, take_optional_arg<std::uint64_t>(a, op, "len", read_u64));
  std::error_code ec;
  // Without len the file is emptied. A len beyond the end extends it: 10 on a file of 4 bytes adds
  // six zero bytes.
  fs::resize_file(p, len.value_or(0), ec);
  if (ec) return err("failed to truncate " + p.string() + ": " + ec.message());
  return json(nullptr);
}

Result<json> rename_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Replaces an existing file at the target, and fails when the two paths are on different file
  // systems.
  fs::rename(from, to, ec);
  if (ec) return err("failed to rename " + from.string() + ": " + ec.message());
  return json(nullptr);
}

// Copied beside the target, then renamed over it: a link in the target's
// place is replaced, never written through.
Result<json> copy_over(const fs::path& from, const fs::path& to) {
  fs::path part = to;
  // The copy of "a.txt" is "a.txt.copy-part" in the same folder, which lets the final rename
  // replace the target in one step.
  part += ".copy-part";
  std::error_code ec;
  // A part left by an interrupted copy must go first, because copy_file refuses an existing
  // target.
  fs::remove(part, ec);
  fs::copy_file(from, part, ec);
  // Runs only after a complete copy, so a failed one leaves the old target as it was.
  if (!ec) fs::rename(part, to, ec);
  if (ec) {
    // A separate code keeps the clean-up from overwriting the error reported below.
    std::error_code ignored;
    fs::remove(part, ignored);
    return err("failed to copy " + from.string() + ": " + ec.message());
  }
  return json(nullptr);
}

using PathBody = Result<json> (*)(const fs::path&, Args, Op);
using TwoPathBody = Result<json> (*)(const fs::path& from, const fs::path& to);

// "fs|<name>" on the checked "path" argument.
void add_path_op(Dispatcher& d, const PathScope& scope, const char* name, PathUse use, PathBody body) {
  std::string op = std::string("plugin:fs|") + name;
  // Each handler keeps its own copy of the scope. The body gets the path that scoped_path returned
  // and does not run if that check fails.
  d.add(std::string("fs|") + name, sync([scope, op, use, body](const json& args) -> Result<json> {
          VT_TRY_ASSIGN(p, scoped_path(args, op, "path", scope, use));
          return body(p, args, op);
        }));
}

// "fs|<name>" on the checked "fromPath" and "toPath" arguments.
void add_two_path_op(Dispatcher& d, const PathScope& scope, const char* name, PathUse from_use, PathUse to_use,
                     TwoPathBody body) {
  std::string op = std::string("plugin:fs|") + name;
  d.add(std::string("fs|") + name, sync([scope, op, from_use, to_use, body](const json& args) -> Result<json> {
          // Both paths must pass before the body runs, so a refused target leaves the source
          // untouched.
          VT_TRY_ASSIGN(from, scoped_path(args, op, "fromPath", scope, from_use));
          VT_TRY_ASSIGN(to, scoped_path(args, op, "toPath", scope, to_use));
          return body(from, to);
        }));
}

}  // namespace

// The PathUse given here must match how the body treats links. Bodies that follow a link take
// read, even truncate, which changes the file behind it. Those that make, replace or describe the
// entry itself take entry, and remove and rename, which can affect a whole folder, take tree.
void register_fs_plugin(Dispatcher& d, PathScope scope) {
  add_path_op(d, scope, "exists", PathUse::read, path_exists);
  add_path_op(d, scope, "read_file", PathUse::read, read_bytes);
  add_path_op(d, scope, "read_text_file", PathUse::read, read_text);
  add_path_op(d, scope, "write_file", PathUse::entry, write_bytes);
  add_path_op(d, scope, "write_text_file", PathUse::entry, write_text);
  add_path_op(d, scope, "mkdir", PathUse::entry, make_dir);
  add_path_op(d, scope, "read_dir", PathUse::read, read_dir);
  add_path_op(d, scope, "remove", PathUse::tree, remove_path);
  add_path_op(d, scope, "stat", PathUse::read, stat_followed);
  add_path_op(d, scope, "lstat", PathUse::entry, stat_entry);
  add_path_op(d, scope, "truncate", PathUse::read, truncate_file);
  add_two_path_op(d, scope, "rename", PathUse::tree, PathUse::tree, rename_path);
  add_two_path_op(d, scope, "copy_file", PathUse::read, PathUse::entry, copy_over);
}

}  // namespace vt::shell
