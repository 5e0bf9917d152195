#pragma once

#include "platform/files/LocalFileSystem.h"

namespace quendix {

// LocalFileSystem on Linux. A copy tries, in this order: the FICLONE ioctl
// (copy-on-write on Btrfs, XFS with reflinks, bcachefs, ...), for a finished
// source a hard link (ext4 and tmpfs have no clones, and copying a long
// recording there takes long), copy_file_range (in-kernel, server-side on
// NFS), then read and write. Creation dates come from statx's birth time,
// which ext4, Btrfs and XFS keep and tmpfs before Linux 6.x and many network
// file systems do not.
class LinuxLocalFileSystem final : public LocalFileSystem {
 public:
  CopyMethod cloneOrCopyFile(const std::filesystem::path& source,
                             const std::filesystem::path& destination, SourceState state) override;
  std::optional<WallTime> creationDate(const std::filesystem::path& item) const override;
};

}  // namespace quendix
