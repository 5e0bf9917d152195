#include "upload/pending/PendingUploadLayout.h"

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "foundation/IdGuard.h"

namespace quendix {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

std::optional<std::string> PendingUploadLayout::entryFolderName(std::string_view recordingId) {
  if (!isSafeId(recordingId)) return std::nullopt;
  std::string name = replaceAll(replaceAll(std::string(recordingId), "/", "_"), "..", "_");
  if (name.empty() || name == "." || name == ".." || name.front() == '.') return std::nullopt;
  return name;
}

std::string PendingUploadLayout::keptFileName(std::string_view baseName,
                                              const std::filesystem::path& source) {
  return std::string(baseName) + source.extension().string();
}

std::optional<std::filesystem::path> PendingUploadLayout::defaultRootDirectory() {
  try {
    return files::appDataDir() / kRootFolderName;
  } catch (const Error&) {
    return std::nullopt;  // no home folder: no place for copies
  }
}

}  // namespace quendix
