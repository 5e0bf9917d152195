#include "platform/screen_capture/ContentFilter.h"

namespace quendix {

ContentFilter ContentFilter::displayExcludingWindows(
    std::shared_ptr<CaptureDisplay> display, std::vector<std::shared_ptr<CaptureWindow>> windows) {
  ContentFilter f;
  f.kind_ = Kind::displayExcludingWindows;
  f.display_ = std::move(display);
  f.windows_ = std::move(windows);
  return f;
}

ContentFilter ContentFilter::displayIncludingWindows(
    std::shared_ptr<CaptureDisplay> display, std::vector<std::shared_ptr<CaptureWindow>> windows) {
  ContentFilter f;
  f.kind_ = Kind::displayIncludingWindows;
  f.display_ = std::move(display);
  f.windows_ = std::move(windows);
  return f;
}

ContentFilter ContentFilter::displayExcludingApplications(
    std::shared_ptr<CaptureDisplay> display,
    std::vector<std::shared_ptr<CaptureApplication>> applications,
    std::vector<std::shared_ptr<CaptureWindow>> exceptingWindows) {
  ContentFilter f;
  f.kind_ = Kind::displayExcludingApplications;
  f.display_ = std::move(display);
  f.applications_ = std::move(applications);
  f.windows_ = std::move(exceptingWindows);
  return f;
}

}  // namespace quendix
