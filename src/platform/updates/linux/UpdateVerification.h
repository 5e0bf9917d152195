#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quendix {

using UpdatePublicKey = std::array<std::uint8_t, 32>;

// A 64-digit hex text as an Ed25519 public key; nothing for anything else.
std::optional<UpdatePublicKey> updatePublicKeyFromHex(std::string_view hex);

// Whether `signature` (64 bytes) is the key's Ed25519 signature of `message`.
bool verifyUpdateSignature(const UpdatePublicKey& key, std::string_view message,
                           std::string_view signature);

// The file's SHA-256 in lower-case hex. Throws quendix::Error when it
// cannot be read.
std::string sha256OfFile(const std::filesystem::path& file);

}  // namespace quendix
