#include "launcher/OnScreenWindows.h"

#include <map>

namespace quendix::launcher {

std::optional<std::string> OnScreenWindow::placementTag() const {
  switch (placement) {
    case Placement::visible:
      return std::nullopt;
    case Placement::minimised:
      return "Minimised";
    case Placement::hidden:
      return "Hidden";
    case Placement::otherDesktop:
      return "On another desktop";
    case Placement::fullScreenElsewhere:
      return "Full screen in another Space · can\u2019t be recorded";
  }
  return std::nullopt;
}

std::string OnScreenWindow::spokenSize() const {
  const auto width = static_cast<long long>(frame.width);
  const auto height = static_cast<long long>(frame.height);
  return std::to_string(width) + " by " + std::to_string(height);
}

namespace {

bool fitsUInt32(std::int64_t value) {
  return value >= 0 && value <= static_cast<std::int64_t>(UINT32_MAX);
}

bool fitsInt32(std::int64_t value) {
  return value >= INT32_MIN && value <= INT32_MAX;
}

}  // namespace

std::vector<OnScreenWindow> classifyWindows(const WindowListSnapshot& snapshot,
                                            WindowListSource& source) {
  const std::set<std::uint32_t> noIDs;
  const auto& shareable = snapshot.shareableIDs ? *snapshot.shareableIDs : noIDs;
  std::map<pid_t, std::set<std::string>> minimisedCache;
  std::vector<OnScreenWindow> onScreen;
  std::vector<OnScreenWindow> offScreen;

  for (const auto& record : snapshot.records) {
    if (!record.layer || *record.layer != 0) continue;
    if (!record.ownerPID || !fitsInt32(*record.ownerPID)) continue;
    const auto pid = static_cast<pid_t>(*record.ownerPID);
    if (pid == snapshot.ownPID) continue;
    if (!record.number || !fitsUInt32(*record.number)) continue;
    const auto number = static_cast<std::uint32_t>(*record.number);
    if (!shareable.contains(number)) continue;
    if (!record.bounds) continue;
    const Rect frame = *record.bounds;
    if (!(frame.width >= 80.0 && frame.height >= 50.0)) continue;
    const auto app = source.runningApplication(pid);
    if (!app || !app->regular) continue;
    if (app->bundleID.value_or("").starts_with(kMakerBundlePrefix)) continue;

    OnScreenWindow window;
    window.id = number;
    window.pid = pid;
    window.bundleID = app->bundleID;
    window.appName = record.ownerName ? *record.ownerName : app->localizedName.value_or("Window");
    window.title = record.title.value_or("");
    window.frame = frame;

    if (record.isOnScreen.value_or(false)) {
      if (record.alpha && *record.alpha <= 0.01) continue;
      window.placement = OnScreenWindow::Placement::visible;
      onScreen.push_back(std::move(window));
      continue;
    }
    if (window.title.empty()) continue;
    if (app->hidden) {
      window.placement = OnScreenWindow::Placement::hidden;
    } else if (std::find(snapshot.screenFrames.begin(), snapshot.screenFrames.end(), frame) !=
               snapshot.screenFrames.end()) {
      window.placement = OnScreenWindow::Placement::fullScreenElsewhere;
    } else if (snapshot.canReadWindowStates) {
      auto found = minimisedCache.find(pid);
      if (found == minimisedCache.end()) {
        found = minimisedCache.emplace(pid, source.minimisedWindowTitles(pid)).first;
      }
      window.placement = found->second.contains(window.title)
                             ? OnScreenWindow::Placement::minimised
                             : OnScreenWindow::Placement::otherDesktop;
    } else {
      window.placement = OnScreenWindow::Placement::otherDesktop;
    }
    offScreen.push_back(std::move(window));
  }
  onScreen.insert(onScreen.end(), std::make_move_iterator(offScreen.begin()),
                  std::make_move_iterator(offScreen.end()));
  return onScreen;
}

std::vector<OnScreenWindow> listOnScreenWindows(WindowListSource& source) {
  return classifyWindows(source.snapshot(), source);
}

std::optional<OnScreenWindow> bestWindow(const std::vector<OnScreenWindow>& windows) {
  for (const auto& window : windows) {
    if (window.placement == OnScreenWindow::Placement::visible) return window;
  }
  std::optional<OnScreenWindow> best;
  double bestArea = 0;
  for (const auto& window : windows) {
    if (window.placement == OnScreenWindow::Placement::fullScreenElsewhere) continue;
    const double area = window.frame.width * window.frame.height;
    if (!best || area > bestArea) {
      best = window;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace quendix::launcher
