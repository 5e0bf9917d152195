#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendix::settings {

// Shows files in the desktop's file manager, selected. The Linux backend
// asks org.freedesktop.FileManager1.ShowItems and opens the folder when no
// file manager answers. Main thread only.
class FileReveal {
 public:
  // A folder the desktop did not open either; called on the main thread,
  // once per such folder, after `reveal` has returned.
  using NotOpened = std::function<void(const std::filesystem::path& folder)>;
  virtual ~FileReveal() = default;
  virtual void reveal(const std::vector<std::filesystem::path>& items, NotOpened notOpened) = 0;
};

// The disk space a folder takes: the allocated size of every file under it,
// hidden ones and those in subfolders included, links not followed. A
// missing folder and files that cannot be read count 0.
std::int64_t allocatedSize(const std::filesystem::path& folder);
// A byte count in the file style: "Zero KB", "512 bytes", "3 KB", "1.2 GB"
// (powers of 1000).
std::string fileByteCountText(std::int64_t bytes);
// The "Recordings on this computer" subtitle over the folders of the recordings
// waiting to upload; walks every file each time.
std::string recordingsSummary(const std::vector<std::filesystem::path>& pendingFolders);

// The texts of the Advanced pane's rows, read by its view.
struct AdvancedPaneTexts {
  static constexpr const char* logsTitle = "Logs";
  static constexpr const char* logsSubtitle = "Quendix’s log file, for support.";
  static constexpr const char* showLogs = "Show logs in folder";
  static constexpr const char* recordingsTitle = "Recordings on this computer";
  static constexpr const char* recordingsInfo =
      "Every recording is saved on this computer first and removed once it has uploaded, so "
      "nothing is lost if an upload fails or Quendix closes.";
  static constexpr const char* showRecordings = "Show in folder";
  static constexpr const char* setupTitle = "Setup";
  static constexpr const char* setupSubtitle = "Sign in, permissions and the recording agreement.";
  static constexpr const char* runSetup = "Run setup again";
  static constexpr const char* tourTitle = "Tour";
  static constexpr const char* tourSubtitle = "A short video of how recording with Quendix works.";
  static constexpr const char* watchTour = "Watch the tour";
};

// The Advanced pane's rows: logs, waiting recordings, setup and tour. The
// report form and the development switch above and below them are their
// own sections. Main thread only.
class AdvancedPaneModel {
 public:
  struct Actions {
    // The log file the logger writes; none when it cannot be placed.
    std::function<std::optional<std::filesystem::path>()> logFileLocation;
    // The folders of the recordings waiting to upload, in the state model's
    // order.
    std::function<std::vector<std::filesystem::path>()> pendingFolders;
    std::function<void()> runSetupAgain;
    // Opens the tour and plays it.
    std::function<void()> watchTour;
    // Says where the user is that a folder did not open, naming it.
    FileReveal::NotOpened folderNotOpened;

    // The names of the members left unset: a program gives every one.
    std::vector<std::string> missing() const;
  };

  AdvancedPaneModel(FileReveal& reveal, Actions actions);

  std::string recordingsSubtitle() const;
  bool revealRecordingsEnabled() const;

  void revealLogFile();
  void revealPendingRecordings();
  void runSetupAgain();
  void watchTour();

 private:
  std::vector<std::filesystem::path> pending() const;

  FileReveal& reveal_;
  Actions actions_;
};

}  // namespace quendix::settings
