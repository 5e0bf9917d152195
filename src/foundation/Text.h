#pragma once

#include <string>
#include <string_view>

namespace quendix {

// Byte-level text helpers shared by the engine. The case helpers touch only
// ASCII letters, whatever the process locale: protocol tokens, header names
// and stored settings must not change meaning under a Turkish locale.

// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF, no cut-off sequence.
bool isValidUtf8(std::string_view text);

// `bytes` with every ill-formed sequence (each maximal subpart) replaced by
// U+FFFD; well-formed text comes back unchanged.
std::string repairedUtf8(std::string_view bytes);

std::string asciiLowercased(std::string_view text);
std::string asciiUppercased(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace quendix
