#include "platform/updates/linux/UpdateInstall.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "foundation/Files.h"
#include "platform/updates/UpdateError.h"

namespace quendix {

namespace fs = std::filesystem;

namespace {

UpdateError notInstallable() {
  return UpdateError(kUpdateErrorNotInstallable,
                     "This copy of Quendix is not in a folder it can update by itself.");
}

UpdateError unpackFailed(const std::string& why) {
  return UpdateError(kUpdateErrorUnpack, "The downloaded update could not be unpacked: " + why);
}

bool userWritableFolder(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The owner's write bit, not just access(2): a superuser passes access()
  // for any folder, and a read-only install must stay read-only.
  return st.st_uid == ::geteuid() && (st.st_mode & S_IWUSR) != 0 &&
         ::access(folder.c_str(), W_OK) == 0;
}

// A path inside the archive that stays inside the folder it unpacks into.
bool staysInside(const char* text) {
  if (text == nullptr || *text == '\0') return false;
  const fs::path path(text);
  if (path.is_absolute()) return false;
  for (const auto& part : path)
    if (part == "..") return false;
  return true;
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct DiskDeleter {
  void operator()(archive* a) const { archive_write_free(a); }
};

// What the file system under a folder takes: free bytes for us, the longest
// name and the longest path it can open.
struct Room {
  std::uint64_t freeBytes = 0;
  std::size_t nameMax = NAME_MAX;
  std::size_t pathMax = PATH_MAX;
};

Room roomIn(const fs::path& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) throw unpackFailed("its folder cannot be examined.");
  Room room;
  room.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  if (info.f_namemax > 0 && info.f_namemax < room.nameMax) room.nameMax = info.f_namemax;
  if (const long pathMax = ::pathconf(folder.c_str(), _PC_PATH_MAX);
      pathMax > 0 && static_cast<std::size_t>(pathMax) < room.pathMax) {
    room.pathMax = static_cast<std::size_t>(pathMax);
  }
  return room;
}

// libarchive reaches deeper than PATH_MAX by changing folders, but nothing
// else can open such a path afterwards, not even the clean-up.
bool fits(const fs::path& path, const Room& room) {
  if (path.native().size() >= room.pathMax) return false;
  for (const auto& part : path)
    if (part.native().size() > room.nameMax) return false;
  return true;
}

std::string shortened(const std::string& text) {
  return text.size() <= 80 ? text : text.substr(0, 80) + "…";
}

std::string mebibytes(std::uint64_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

void unpackInto(const fs::path& archivePath, const fs::path& into, std::uint64_t maxBytes) {
  const Room room = roomIn(into);
  std::uint64_t total = 0;
  std::unique_ptr<archive, ArchiveDeleter> in(archive_read_new());
  archive_read_support_filter_gzip(in.get());
  archive_read_support_filter_xz(in.get());
  archive_read_support_format_tar(in.get());
  if (archive_read_open_filename(in.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
    throw unpackFailed(archive_error_string(in.get()) ? archive_error_string(in.get())
                                                      : "unreadable");
  std::unique_ptr<archive, DiskDeleter> out(archive_write_disk_new());
  // Our own checks below refuse absolute paths before the entries are
  // placed under `into` (which makes them absolute); libarchive refuses
  // ".." and writing through links on top.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME);
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) throw unpackFailed(archive_error_string(in.get()));
    const char* name = archive_entry_pathname(entry);
    if (!staysInside(name))
      throw unpackFailed(std::string("the entry ") + (name ? name : "") +
                         " leads out of its folder.");
    const char* hard = archive_entry_hardlink(entry);
    if (hard != nullptr && !staysInside(hard))
      throw unpackFailed(std::string("the link ") + name + " leads out of its folder.");
    if (!fits(into / name, room) || (hard != nullptr && !fits(into / hard, room)))
      throw unpackFailed("the entry " + shortened(name) +
                         " has a path longer than the file system takes.");
    if (hard != nullptr) archive_entry_copy_hardlink(entry, (into / hard).c_str());
    const auto type = archive_entry_filetype(entry);
    if (hard == nullptr && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
      throw unpackFailed(std::string("the entry ") + name + " is not a file, folder or link.");
    if (type == AE_IFLNK) {
      // A relative target without ".." can only point inside the folder.
      if (!staysInside(archive_entry_symlink(entry)))
        throw unpackFailed(std::string("the link ") + name + " leads out of its folder.");
    }
    // The sizes are held before anything is written, so a release that
    // would fill the disk stops at its first entry past the limit.
    const la_int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    if (declared < 0) throw unpackFailed(std::string("the entry ") + name + " has no size.");
    const std::string entryName = name;  // `name` goes with the copy below
    total += static_cast<std::uint64_t>(declared);
    if (total > maxBytes)
      throw unpackFailed("it unpacks to more than " + mebibytes(maxBytes) + ".");
    if (total > room.freeBytes)
      throw unpackFailed("there is not enough free space for it (" + mebibytes(total) +
                         " needed, " + mebibytes(room.freeBytes) + " free).");
    archive_entry_copy_pathname(entry, (into / name).c_str());
    // No set-id bits, nothing writable by others.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
      throw unpackFailed(archive_error_string(out.get()));
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
      const int d = archive_read_data_block(in.get(), &block, &size, &offset);
      if (d == ARCHIVE_EOF) break;
      if (d != ARCHIVE_OK) throw unpackFailed(archive_error_string(in.get()));
      if (offset < 0 ||
          static_cast<std::uint64_t>(offset) + size > static_cast<std::uint64_t>(declared))
        throw unpackFailed("the entry " + entryName + " holds more than its size.");
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
        throw unpackFailed(archive_error_string(out.get()));
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      throw unpackFailed(archive_error_string(out.get()));
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    throw unpackFailed(archive_error_string(out.get()));
}

std::string trimmed(std::string text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

InstallLayout installLayoutOf(const fs::path& program) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(program, ec);
  if (ec) throw notInstallable();
  for (fs::path folder = resolved.parent_path(); folder.has_relative_path();
       folder = folder.parent_path()) {
    if (folder.parent_path().filename() != "versions") continue;
    InstallLayout layout{folder.parent_path().parent_path(), resolved.lexically_relative(folder),
                         folder.filename().string()};
    if (!fs::is_symlink(layout.root / "current", ec)) break;
    if (!userWritableFolder(layout.root) || !userWritableFolder(layout.root / "versions")) break;
    return layout;
  }
  throw notInstallable();
}

fs::path stableProgramPath(const fs::path& program) {
  try {
    const InstallLayout layout = installLayoutOf(program);
    return layout.root / "current" / layout.relativeProgram;
  } catch (const UpdateError&) {
    return program;
  }
}

void unpackUpdate(const InstallLayout& layout, const fs::path& archive, const std::string& version,
                  std::uint64_t maxUnpackedBytes) {
  const fs::path versions = fs::canonical(layout.root / "versions");
  std::string pattern = (versions / ("." + version + ".partial-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw unpackFailed("no room for the new version.");
  const fs::path partial(pattern);
  try {
    unpackInto(archive, partial, maxUnpackedBytes);
    std::string found;
    try {
      found = trimmed(files::readFile(partial / "VERSION"));
    } catch (...) {
      throw unpackFailed("it names no version.");
    }
    if (found != version)
      throw unpackFailed("it holds version " + found + ", not " + version + " as the feed says.");
    const fs::path target = versions / version;
    std::error_code ec;
    fs::remove_all(target, ec);
    if (!ec) fs::rename(partial, target, ec);
    if (ec) throw unpackFailed(ec.message());
  } catch (...) {
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    throw;
  }
}

void switchToVersion(const InstallLayout& layout, const std::string& version) {
  const fs::path next = layout.root / ".current.new";
  std::error_code ec;
  fs::remove(next, ec);
  fs::create_symlink(fs::path("versions") / version, next, ec);
  if (!ec) fs::rename(next, layout.root / "current", ec);
  if (ec)
    throw UpdateError(kUpdateErrorInstall,
                      "The new version could not be switched in: " + ec.message());
}

void removeAbandonedDownloads(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".archive") continue;
    std::error_code ignored;
    if (it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
    fs::remove(path, ignored);
  }
}

void removeOldVersions(const InstallLayout& layout) {
  std::error_code ec;
  const fs::path current = fs::read_symlink(layout.root / "current", ec);
  if (ec) return;  // without "current" nothing tells which folder is needed
  const std::string currentVersion = current.filename().string();
  for (fs::directory_iterator it(layout.root / "versions", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == currentVersion || name == layout.runningVersion) continue;
    std::error_code ignored;
    if (it->is_symlink(ignored) || !it->is_directory(ignored)) continue;
    fs::remove_all(it->path(), ignored);
  }
}

}  // namespace quendix
