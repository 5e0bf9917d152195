#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace quendix {

// The application's identifier: the name of its folders under the XDG
// directories.
inline constexpr std::string_view kAppIdentifier = "com.quendix.recorder";

namespace files {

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

// Reads a whole file; throws quendix::Error.
std::string readFile(const std::filesystem::path& path);

namespace testing {
// Test-only: runs on the calling thread inside atomicWrite after the
// temporary file is written and synced, just before the rename, so a test
// can fail a write at its most delicate point (the hook throws) and check
// what readers see. Per thread; pass nullptr to remove it.
void setBeforeRenameHook(std::function<void(const std::filesystem::path& temp)> hook);
}  // namespace testing

}  // namespace files
}  // namespace quendix
