#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small helpers shared by RecordingCompletion's source files; not part of
// its interface.
namespace quendix::completion_support {

// `text` behind RecordingCompletion's log prefix.
std::string line(std::string_view text);
// The path, or "none".
std::string pathOrNone(const std::optional<std::filesystem::path>& url);
// A path is given and something is there.
bool fileExists(const std::optional<std::filesystem::path>& file);
// Size in bytes from the file's attributes; 0 when it cannot be read.
std::uintmax_t sizeOrZero(const std::filesystem::path& file);

}  // namespace quendix::completion_support
