#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/Error.h"

namespace quendix {

// The application's identifier: the name of its folders under the XDG
// directories.
inline constexpr std::string_view kAppIdentifier = "com.quendix.recorder";

namespace files {

// What atomicWrite and readFile throw: an Error that also keeps the system's
// error number, so a caller can tell a full disk (ENOSPC, EDQUOT) from a
// broken file.
class FileError : public Error {
 public:
  FileError(int code, std::string description, std::optional<std::string> recovery = std::nullopt)
      : Error(std::move(description), std::move(recovery)), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// XDG base folders, from the environment with the standard fall-backs
// ($HOME/.local/share, $HOME/.config, $HOME/.cache; the runtime folder falls
// back to /tmp/quendix-runtime-<uid>, which runtimeDir() creates 0700 and
// refuses, throwing quendix::Error, unless it is a folder the user owns).
// Read on every call, so tests can point them elsewhere with setenv.
std::filesystem::path dataHome();
std::filesystem::path configHome();
std::filesystem::path cacheHome();
std::filesystem::path runtimeDir();

// <base>/com.quendix.recorder, not created.
std::filesystem::path appDataDir();
std::filesystem::path appConfigDir();
std::filesystem::path appCacheDir();
std::filesystem::path appRuntimeDir();

// Creates `dir` and missing parents; the folders it creates get `mode`
// whatever the umask, and `dir` itself is set to `mode` even if it existed.
// Throws quendix::Error.
void createDirectories(const std::filesystem::path& dir, mode_t mode = 0700);

// Writes `bytes` to a temporary file beside `path`, fsyncs it, renames it
// over `path` and fsyncs the folder: readers see the old or the new
// content, never a mix. The file gets `mode` whatever the umask. Throws
// quendix::Error.
void atomicWrite(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

// What readFile reads at most unless told otherwise.
inline constexpr std::size_t kDefaultMaxReadBytes = 64u * 1024u * 1024u;

// Reads a whole regular file of at most `maxBytes`; throws FileError.
// Opened without blocking, so a FIFO, a device (a link to /dev/zero), a
// folder or anything else that is not a regular file is refused at once
// (EINVAL, or EISDIR for a folder) instead of hanging or never ending; a
// larger file is refused with EFBIG.
std::string readFile(const std::filesystem::path& path,
                     std::size_t maxBytes = kDefaultMaxReadBytes);

namespace testing {
// Test-only: runs on the calling thread inside atomicWrite after the
// temporary file is written and synced, just before the rename, so a test
// can fail a write at its most delicate point (the hook throws) and check
// what readers see. Per thread; pass nullptr to remove it.
void setBeforeRenameHook(std::function<void(const std::filesystem::path& temp)> hook);
}  // namespace testing

}  // namespace files
}  // namespace quendix
