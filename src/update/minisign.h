#pragma once
// minisign signatures over an update: the public key and the signature are
// each the base64 of a minisign file; Ed25519 and BLAKE2b come from libsodium.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vt::update {

// The text lines of a minisign file: split at line feeds only, one carriage
// return before a line feed dropped, so a carriage return inside a line
// (the trusted comment) never ends it.
std::vector<std::string> minisign_lines(std::string_view text);

// Checks `data` against `signature_b64` under `public_key_b64`: the key ids
// match, the signature over the bytes ("Ed") or their BLAKE2b-512 digest
// ("ED") holds, and so does the global signature over the signature and
// the trusted comment.
Status verify_minisign(std::string_view data, std::string_view signature_b64, std::string_view public_key_b64);

}  // namespace vt::update
