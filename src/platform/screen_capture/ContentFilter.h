#pragma once

#include <memory>
#include <vector>

#include "platform/screen_capture/CaptureApplication.h"
#include "platform/screen_capture/CaptureDisplay.h"
#include "platform/screen_capture/CaptureWindow.h"

namespace quendix {

// What a stream shows of one display.
//
//   ContentFilter::displayExcludingWindows(display, ownWindows)
//   ContentFilter::displayIncludingWindows(display, {window})
//   ContentFilter::displayExcludingApplications(display, apps, {})
//
// A plain value.
class ContentFilter {
 public:
  enum class Kind {
    // Everything on the display except the listed windows.
    displayExcludingWindows,
    // Only the listed windows, drawn where they are on the display, on black.
    displayIncludingWindows,
    // Everything except the windows of the listed applications, though the
    // excepted windows stay.
    displayExcludingApplications,
  };

  static ContentFilter displayExcludingWindows(std::shared_ptr<CaptureDisplay> display,
                                               std::vector<std::shared_ptr<CaptureWindow>> windows);
  static ContentFilter displayIncludingWindows(std::shared_ptr<CaptureDisplay> display,
                                               std::vector<std::shared_ptr<CaptureWindow>> windows);
  static ContentFilter displayExcludingApplications(
      std::shared_ptr<CaptureDisplay> display,
      std::vector<std::shared_ptr<CaptureApplication>> applications,
      std::vector<std::shared_ptr<CaptureWindow>> exceptingWindows);

  Kind kind() const { return kind_; }
  const std::shared_ptr<CaptureDisplay>& display() const { return display_; }
  // The excluded windows, the included windows, or the excepted windows,
  // by kind.
  const std::vector<std::shared_ptr<CaptureWindow>>& windows() const { return windows_; }
  const std::vector<std::shared_ptr<CaptureApplication>>& applications() const {
    return applications_;
  }

  // Whether the desktop's panels and docks (its menu bar) are drawn. On by
  // default.
  bool includeMenuBar() const { return includeMenuBar_; }
  void setIncludeMenuBar(bool include) { includeMenuBar_ = include; }

 private:
  ContentFilter() = default;

  Kind kind_ = Kind::displayExcludingWindows;
  std::shared_ptr<CaptureDisplay> display_;
  std::vector<std::shared_ptr<CaptureWindow>> windows_;
  std::vector<std::shared_ptr<CaptureApplication>> applications_;
  bool includeMenuBar_ = true;
};

}  // namespace quendix
