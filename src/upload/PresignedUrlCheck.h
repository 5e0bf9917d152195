#pragma once

#include <optional>
#include <string_view>

#include "api/APIError.h"

namespace quendix {

// The one check of a presigned storage address before anything is sent to
// it. Returns nothing when the address may be used, else the error to fail
// with:
//  - text that is not an absolute address, or holds a character outside
//    those an address may carry (a space, a quote, a control character,
//    a stray "%"): `custom` "Invalid presigned URL";
//  - any scheme but https (plain http is allowed only towards a loopback
//    host, and only in a developer build): `custom` with a sentence naming
//    the scheme and host. A signed address sent in the clear would let
//    anyone on the path replay it.
// Neither text holds the address's query, where its signature lives.
std::optional<APIError> checkPresignedUrl(std::string_view url);

// True for an absolute address with a host whose characters are all ones
// an address may carry; says nothing about its scheme.
bool isWellFormedAddress(std::string_view url);

// The sentence of an address that parses but is not https.
inline constexpr std::string_view kInsecurePresignedUrlMessage =
    "Refusing to upload over an unencrypted connection";

}  // namespace quendix
