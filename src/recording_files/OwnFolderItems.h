#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quendix::own_folder {

// Items inside the program's own folders (a recording's temporary folder, a
// kept recording's folder), looked at without ever following a symbolic
// link: neither the folder itself nor the item may be one. Anyone who can
// write there could otherwise point a delete or a read of ours at a file
// elsewhere, or make a read of a marker wait for ever on a FIFO.
//
//   auto marker = own_folder::readSmallFile(folder, "session.json", 1 << 20);
//   if (marker.status == own_folder::ReadStatus::read) decode(marker.bytes);
//
// Free functions; thread-safe; they block on the disk.

// A name that stays inside the folder it is joined to: not empty, no '/',
// no NUL, not "." or "..".
bool isPlainName(std::string_view name);

// True when `path` itself (not what a link there points to) is a folder.
bool isRealFolder(const std::filesystem::path& path);

// What `name` is inside `folder`. A `folder` that is missing, a link or no
// folder holds nothing (absent); one that cannot be opened for another
// reason gives `unknown`.
enum class ItemKind { absent, regularFile, other, unknown };
ItemKind examine(const std::filesystem::path& folder, std::string_view name);

// Reading `name` inside `folder`: `read` with its bytes; `absent` as above;
// `refused` when the item is there but is no regular file (a link, a FIFO,
// a device, a folder), is larger than `maxBytes`, or cannot be read;
// `unknown` when the folder cannot be opened for another reason than not
// being there. Never waits on a FIFO or device.
enum class ReadStatus { read, absent, refused, unknown };
struct SmallFile {
  ReadStatus status = ReadStatus::absent;
  std::string bytes;
};
SmallFile readSmallFile(const std::filesystem::path& folder, std::string_view name,
                        std::size_t maxBytes);

// Unlinks the file `name` inside `folder` when `folder` is a real folder;
// true when it was there and is gone.
bool removeFile(const std::filesystem::path& folder, std::string_view name);

// Flushes the regular file at `path` to disk; false when it cannot be
// opened (without following a link) or flushed.
bool syncFile(const std::filesystem::path& path);

}  // namespace quendix::own_folder
