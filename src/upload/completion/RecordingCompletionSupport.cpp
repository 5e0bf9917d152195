#include "upload/completion/RecordingCompletionSupport.h"

#include <system_error>

#include "upload/completion/RecordingCompletion.h"

namespace quendix::completion_support {

std::string line(std::string_view text) {
  return std::string(RecordingCompletion::kLogPrefix) + std::string(text);
}

std::string pathOrNone(const std::optional<std::filesystem::path>& url) {
  return url ? url->string() : "none";
}

bool fileExists(const std::optional<std::filesystem::path>& file) {
  std::error_code error;
  return file && std::filesystem::exists(*file, error);
}

std::uintmax_t sizeOrZero(const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

}  // namespace quendix::completion_support
