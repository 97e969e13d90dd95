/*
 * Words the one error sentence that both argument readers in the header return.
 */
#include "base/args.h"

namespace vt {

Err arg_error(std::string_view command, std::string_view key, std::string_view cause) {
  return err("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
             "`: " + std::string(cause));
}

}  // namespace vt
