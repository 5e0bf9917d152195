#pragma once

#include <filesystem>

#include "upload/pending/PendingUploadManifest.h"

namespace quendix {

// One kept recording as read from disk: its decoded manifest and the folder
// it was read from. Every kept file is `directory / manifest.<name>`.
// A plain value; thread-safe to copy.
struct PendingUploadEntry {
  PendingUploadManifest manifest;
  std::filesystem::path directory;

  bool operator==(const PendingUploadEntry&) const = default;
};

}  // namespace quendix
