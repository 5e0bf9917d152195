#include "settings/AdvancedPaneModel.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "logging/PortCheck.h"

namespace quendix::settings {

std::vector<std::string> AdvancedPaneModel::Actions::missing() const {
  return PortCheck()
      .require(logFileLocation, "logFileLocation")
      .require(pendingFolders, "pendingFolders")
      .require(runSetupAgain, "runSetupAgain")
      .require(watchTour, "watchTour")
      .require(folderNotOpened, "folderNotOpened")
      .missing();
}

namespace fs = std::filesystem;

std::int64_t allocatedSize(const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
  if (error) return 0;
  std::int64_t total = 0;
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) continue;
    total += static_cast<std::int64_t>(info.st_blocks) * 512;
  }
  return total;
}

std::string fileByteCountText(std::int64_t bytes) {
  if (bytes == 0) return "Zero KB";
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  struct Unit {
    const char* name;
    int fractionDigits;
  };
  static constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t index = 0;
  while (index + 1 < std::size(units) && std::round(value) >= 1000) {
    value /= 1000;
    ++index;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", units[index].fractionDigits, value);
  std::string number = text;
  if (number.find('.') != std::string::npos) {
    while (number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return number + " " + units[index].name;
}

std::string recordingsSummary(const std::vector<fs::path>& pendingFolders) {
  const std::size_t count = pendingFolders.size();
  if (count == 0) return "None waiting to upload";
  std::int64_t total = 0;
  for (const auto& folder : pendingFolders) total += allocatedSize(folder);
  return std::to_string(count) + (count == 1 ? " recording · " : " recordings · ") +
         fileByteCountText(total);
}

AdvancedPaneModel::AdvancedPaneModel(FileReveal& reveal, Actions actions)
    : reveal_(reveal), actions_(std::move(actions)) {}

std::vector<fs::path> AdvancedPaneModel::pending() const {
  return actions_.pendingFolders ? actions_.pendingFolders() : std::vector<fs::path>{};
}

std::string AdvancedPaneModel::recordingsSubtitle() const {
  return recordingsSummary(pending());
}

bool AdvancedPaneModel::revealRecordingsEnabled() const {
  return !pending().empty();
}

void AdvancedPaneModel::revealLogFile() {
  if (!actions_.logFileLocation) return;
  if (auto location = actions_.logFileLocation())
    reveal_.reveal({*location}, actions_.folderNotOpened);
}

void AdvancedPaneModel::revealPendingRecordings() {
  const auto folders = pending();
  if (!folders.empty()) reveal_.reveal(folders, actions_.folderNotOpened);
}

void AdvancedPaneModel::runSetupAgain() {
  if (actions_.runSetupAgain) actions_.runSetupAgain();
}

void AdvancedPaneModel::watchTour() {
  if (actions_.watchTour) actions_.watchTour();
}

}  // namespace quendix::settings
