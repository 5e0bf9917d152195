#include "shell/ShellUpdateBridge.h"

#include <algorithm>
#include <vector>

namespace quendix {

ShellUpdateBridge::ShellUpdateBridge(AppUpdater& updater) : updater_(updater) {
  // Any of the three delivers all three, as their latest values.
  statusSubscription_ = updater_.status.subscribe([this](const AppUpdateStatus&) { deliver(); });
  requiredSubscription_ = updater_.isUpdateRequired.subscribeToChanges([this](bool) { deliver(); });
  rightAwaySubscription_ =
      updater_.installsRightAway.subscribeToChanges([this](bool) { deliver(); });
}

void ShellUpdateBridge::deliver() {
  const AppUpdateStatus current = updater_.status.value();
  if (current.kind == AppUpdateStatus::Kind::upToDate) lastChecked_ = Clock::current().wallNow();
  isUpdateRequired.set(updater_.isUpdateRequired.value());
  status.set(condensed(current, lastChecked_, updater_.installsRightAway.value()));
}

ShellUpdateStatus ShellUpdateBridge::condensed(const AppUpdateStatus& status,
                                               std::optional<Clock::WallTime> lastChecked,
                                               bool installsRightAway) {
  using In = AppUpdateStatus::Kind;
  using Out = ShellUpdateStatus::Kind;
  switch (status.kind) {
    case In::downloading:
      return ShellUpdateStatus::downloading(status.fraction);
    case In::failed:
      return ShellUpdateStatus::of(Out::failed);
    case In::idle:
      return lastChecked ? ShellUpdateStatus::upToDate(lastChecked)
                         : ShellUpdateStatus::of(Out::unknown);
    case In::checking:
      return ShellUpdateStatus::of(Out::checking);
    case In::upToDate:
      return ShellUpdateStatus::upToDate(lastChecked);
    case In::preparing:
      return ShellUpdateStatus::of(Out::installing);
    case In::waitingForIdle:
      return ShellUpdateStatus::readyToRestart(installsRightAway);
    case In::installing:
      return ShellUpdateStatus::of(Out::installing);
    case In::unavailable:
      return ShellUpdateStatus::of(Out::unavailable);
  }
  return ShellUpdateStatus::of(Out::unknown);
}

UpdateWindowPresentation updateWindowPresentation(const AppUpdateStatus& status,
                                                  bool isUpdateRequired,
                                                  const std::string& shortVersion) {
  using Kind = AppUpdateStatus::Kind;
  using Progress = UpdateWindowPresentation::Progress;
  UpdateWindowPresentation shown;
  shown.title = isUpdateRequired ? "Quendix needs to update" : "Updates";

  std::vector<std::string> paragraphs;
  if (isUpdateRequired)
    paragraphs.emplace_back(
        "This version of Quendix is no longer supported. You can record again once the update is "
        "installed. Uploads keep going.");
  switch (status.kind) {
    case Kind::idle:
    case Kind::checking:
      paragraphs.emplace_back("Checking for updates…");
      break;
    case Kind::downloading:
      paragraphs.emplace_back("Downloading the update…");
      break;
    case Kind::upToDate:
      paragraphs.push_back("You have the latest version (" + shortVersion + ").");
      break;
    case Kind::preparing:
      paragraphs.emplace_back("Getting the update ready…");
      break;
    case Kind::waitingForIdle:
      paragraphs.emplace_back(
          "The update is ready. Quendix restarts to install it when your recording has finished "
          "uploading.");
      break;
    case Kind::installing:
      paragraphs.emplace_back("Installing. Quendix restarts in a moment.");
      break;
    case Kind::unavailable:
      paragraphs.emplace_back("This build of Quendix doesn’t update itself.");
      break;
    case Kind::failed: {
      std::string text =
          "Quendix couldn’t update. Check your internet connection.\n" + status.failure;
      if (isUpdateRequired) text += "\nQuendix tries again every minute.";
      paragraphs.push_back(std::move(text));
      break;
    }
  }
  for (std::size_t i = 0; i < paragraphs.size(); ++i)
    shown.message += (i ? "\n\n" : "") + paragraphs[i];

  switch (status.kind) {
    case Kind::downloading:
      if (status.fraction) {
        shown.progress = Progress::bar;
        shown.fraction = std::clamp(*status.fraction, 0.0, 1.0);
      } else {
        shown.progress = Progress::spinner;
      }
      break;
    case Kind::checking:
    case Kind::preparing:
    case Kind::waitingForIdle:
    case Kind::installing:
      shown.progress = Progress::spinner;
      break;
    case Kind::idle:
    case Kind::upToDate:
    case Kind::failed:
    case Kind::unavailable:
      shown.progress = Progress::none;
      break;
  }
  shown.showsTryAgain = status.kind == Kind::failed;
  return shown;
}

}  // namespace quendix
