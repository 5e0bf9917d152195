#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace quendix {

// The user's install folder: one folder per version under "versions", and
// "current", a link to the one that runs.
//
//   <root>/current -> versions/2.10
//   <root>/versions/2.10/<program>
struct InstallLayout {
  std::filesystem::path root;
  // The program's path inside a version folder.
  std::filesystem::path relativeProgram;
  // The version folder the running program was started from.
  std::string runningVersion;

  std::filesystem::path versionFolder(const std::string& version) const {
    return root / "versions" / version;
  }
  std::filesystem::path programOf(const std::string& version) const {
    return versionFolder(version) / relativeProgram;
  }
};

// The layout the running program sits in. Throws UpdateError when it does
// not run from a version folder of an install folder that its user owns and
// may write (a system package, a build tree).
InstallLayout installLayoutOf(const std::filesystem::path& program);

// The path that starts the program whichever version is current: through
// "current" when `program` runs from an install folder (so that what names
// it, the autostart entry, outlives the removal of this version's folder),
// else `program` itself.
std::filesystem::path stableProgramPath(const std::filesystem::path& program);

// Unpacks a tar archive (gzip, xz or plain) into the new folder
// versions/<version>, refusing the whole archive for an absolute path, a
// ".." component, a link that leads out of the folder or anything but
// files, folders and links, a path longer than the file system takes, and
// file sizes summing past `maxUnpackedBytes` or the free space; the
// unpacked "VERSION" file must name `version`. Nothing is left behind on
// failure. Throws UpdateError.
void unpackUpdate(const InstallLayout& layout, const std::filesystem::path& archive,
                  const std::string& version, std::uint64_t maxUnpackedBytes);

// Points "current" at versions/<version> by an atomic rename. Throws
// UpdateError.
void switchToVersion(const InstallLayout& layout, const std::string& version);

// Removes the archives ("<version>.archive") in the download folder, for a
// start before any download: one cut short by a crash is never resumed, and
// each could hold hundreds of megabytes.
void removeAbandonedDownloads(const std::filesystem::path& folder);

// Removes what earlier updates left in "versions": the folders of versions
// that neither run nor are "current", and unpacks cut short. Each update
// adds a whole program, so without this the install folder only grows.
// Best effort: what cannot be removed stays for the next launch.
void removeOldVersions(const InstallLayout& layout);

}  // namespace quendix
