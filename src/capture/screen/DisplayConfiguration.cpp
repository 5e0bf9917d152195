#include "capture/screen/DisplayConfiguration.h"

#include <algorithm>

#include "capture/screen/NumberText.h"
#include "capture/screen/ScreenRecordingError.h"
#include "capture/screen/VideoConfiguration.h"
#include "foundation/UserDefaults.h"
#include "logging/Logger.h"

namespace quendix {
namespace {

std::string sizeText(double width, double height) {
  return formatDouble(width) + "x" + formatDouble(height);
}

// Sets the source rectangle and the output size for it.
void applySourceRect(StreamConfiguration& configuration, const Rect& sourceRect, int scale) {
  configuration.sourceRect = sourceRect;
  DisplayConfiguration::applyOutputSize(configuration,
                                        static_cast<std::int64_t>(sourceRect.width) * scale,
                                        static_cast<std::int64_t>(sourceRect.height) * scale);
}

ViewportDimensions viewport(double width, double height, int scale) {
  return ViewportDimensions{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height),
                            scale};
}

}  // namespace

DisplayConfiguration::DisplayConfiguration(ScreenCaptureProvider& provider, UserDefaults& defaults)
    : provider_(provider), defaults_(defaults) {}

std::shared_ptr<CaptureDisplay> DisplayConfiguration::findDisplay(std::uint32_t displayID) const {
  ShareableContent content = provider_.shareableContent(false, false);
  for (const auto& d : content.displays) {
    if (!d || d->displayID != displayID) continue;
    if (d->frame.width > 0 && d->frame.height > 0) return d;
    throw ScreenRecordingError(
        "Display " + std::to_string(displayID) +
        " has invalid dimensions: " + sizeText(d->frame.width, d->frame.height));
  }
  throw ScreenRecordingError("Display with ID " + std::to_string(displayID) + " not found");
}

std::shared_ptr<CaptureWindow> DisplayConfiguration::getUpdatedWindow(
    const std::shared_ptr<CaptureWindow>& window) const {
  if (!window) return nullptr;
  ShareableContent content = provider_.shareableContent(false, false);
  auto found = matchingWindow(content.windows, *window);
  if (found && (found->frame.width <= 0 || found->frame.height <= 0)) {
    Logger::warning("Updated window has invalid frame: " +
                    sizeText(found->frame.width, found->frame.height));
  }
  return found;
}

Size DisplayConfiguration::determineTargetSize(
    const std::shared_ptr<CaptureWindow>& window,
    const std::shared_ptr<CaptureDisplay>& display) const {
  if (!window && !display) throw ScreenRecordingError("Unable to determine target size");
  const Rect& frame = window ? window->frame : display->frame;
  if (frame.width > 0 && frame.height > 0) return frame.size();
  const char* what = window ? "window" : "display";
  throw ScreenRecordingError(
      std::string("Invalid ") + what + " size: " + sizeText(frame.width, frame.height) + ". The " +
      what + " may be minimized or hidden. Please ensure it's visible and try again.");
}

std::vector<std::shared_ptr<CaptureWindow>> DisplayConfiguration::desktopIconWindows(
    const std::vector<std::shared_ptr<CaptureWindow>>& windows, const CaptureDisplay& display) {
  std::vector<std::shared_ptr<CaptureWindow>> out;
  for (const auto& w : windows) {
    if (w && w->role == CaptureWindow::Role::desktop && (!w->title || w->title->empty()) &&
        w->frame == display.frame) {
      out.push_back(w);
    }
  }
  return out;
}

std::shared_ptr<CaptureWindow> DisplayConfiguration::matchingWindow(
    const std::vector<std::shared_ptr<CaptureWindow>>& windows, const CaptureWindow& window) {
  for (const auto& w : windows) {
    if (w && w->windowID == window.windowID) return w;
  }
  return nullptr;
}

ContentFilter DisplayConfiguration::createContentFilter(
    const std::shared_ptr<CaptureDisplay>& display, const std::shared_ptr<CaptureWindow>& window,
    const std::optional<std::vector<std::shared_ptr<CaptureApplication>>>& applications,
    const std::optional<std::vector<std::shared_ptr<CaptureWindow>>>& excludingWindows,
    const std::optional<std::vector<std::shared_ptr<CaptureApplication>>>& excludingApplications)
    const {
  const bool hideDesktopIcons = defaults_.boolForKey(std::string(kHideDesktopIconsKey));
  ShareableContent content = provider_.shareableContent(false, false);
  std::vector<std::shared_ptr<CaptureWindow>> excluded =
      excludingWindows.value_or(std::vector<std::shared_ptr<CaptureWindow>>{});
  const auto excludedApps =
      excludingApplications.value_or(std::vector<std::shared_ptr<CaptureApplication>>{});
  if (hideDesktopIcons && display) {
    auto icons = desktopIconWindows(content.windows, *display);
    excluded.insert(excluded.end(), icons.begin(), icons.end());
  }

  std::optional<ContentFilter> filter;
  if (!excludedApps.empty()) {
    filter = ContentFilter::displayExcludingApplications(display, excludedApps, {});
  } else if ((!applications || applications->empty()) && window) {
    filter = ContentFilter::displayIncludingWindows(display, {window});
  } else {
    filter = ContentFilter::displayExcludingWindows(display, std::move(excluded));
  }
  filter->setIncludeMenuBar(!defaults_.boolForKey(std::string(kHideMenuBarKey)));
  return *filter;
}

void DisplayConfiguration::applyOutputSize(StreamConfiguration& configuration, std::int64_t width,
                                           std::int64_t height) {
  configuration.width = static_cast<int>(std::max<std::int64_t>(2, width - width % 2));
  configuration.height = static_cast<int>(std::max<std::int64_t>(2, height - height % 2));
}

void DisplayConfiguration::configureStreamOptimizations(StreamConfiguration& configuration,
                                                        Size targetSize, bool captureSystemAudio) {
  configuration.capturesAudio = captureSystemAudio;
  if (captureSystemAudio) {
    configuration.excludesCurrentProcessAudio = true;
    configuration.sampleRate = 48000;
    configuration.channelCount = 2;
  }
  configuration.ignoreShadowsSingleWindow = true;
  configuration.queueDepth = kQueueDepth;
  Logger::info(formatString("Stream configured: %lldx%lld @ up to 60 FPS (VFR)",
                            static_cast<long long>(targetSize.width),
                            static_cast<long long>(targetSize.height)));
}

DisplayConfiguration::Geometry DisplayConfiguration::configureAreaCapture(
    StreamConfiguration& configuration, const Rect& region, const Rect& displayFrame, int scale) {
  Rect rect = region;
  // Clip to the display, unless that leaves less than 2x2 points (then the
  // region is used as given).
  if (auto clipped = region.intersection(displayFrame);
      clipped && clipped->width >= 2 && clipped->height >= 2) {
    rect = *clipped;
  }
  const double w = VideoConfiguration::evenFloor(rect.width);
  const double h = VideoConfiguration::evenFloor(rect.height);
  applySourceRect(configuration,
                  Rect{rect.x - displayFrame.minX(), rect.y - displayFrame.minY(), w, h}, scale);
  return {Rect{rect.x, rect.y, w, h}, viewport(w, h, scale)};
}

DisplayConfiguration::Geometry DisplayConfiguration::configureCustomFrameCapture(
    StreamConfiguration& configuration, const Rect& primaryScreen, const Rect& customFrame,
    const Rect& displayFrame, int scale) {
  if (displayFrame == primaryScreen) {
    Rect source{0, 0, primaryScreen.width, primaryScreen.height};
    applySourceRect(configuration, source, scale);
    return {source, viewport(source.width, source.height, scale)};
  }
  const double w = VideoConfiguration::evenFloor(customFrame.width);
  const double h = VideoConfiguration::evenFloor(customFrame.height);
  Rect source{0, 0, w, h};
  applySourceRect(configuration, source, scale);
  return {Rect{displayFrame.x, displayFrame.y, w, h}, viewport(w, h, scale)};
}

DisplayConfiguration::Geometry DisplayConfiguration::configureWindowCapture(
    StreamConfiguration& configuration, const CaptureWindow& window,
    const std::optional<Rect>& frameOverride, const Rect& displayFrame, int scale) {
  const Rect rect = frameOverride.value_or(window.frame);
  const double w = VideoConfiguration::evenFloor(rect.width);
  const double h = VideoConfiguration::evenFloor(rect.height);
  applySourceRect(configuration,
                  Rect{rect.x - displayFrame.minX(), rect.y - displayFrame.minY(), w, h}, scale);
  return {Rect{rect.x, rect.y, w, h}, viewport(w, h, scale)};
}

DisplayConfiguration::Geometry DisplayConfiguration::configureDisplayCapture(
    StreamConfiguration& configuration, const Rect& displayFrame, int scale) {
  const double w = VideoConfiguration::evenFloor(displayFrame.width);
  const double h = VideoConfiguration::evenFloor(displayFrame.height);
  applySourceRect(configuration, Rect{0, 0, w, h}, scale);
  return {displayFrame, viewport(w, h, scale)};
}

StreamSetup DisplayConfiguration::configureStream(
    Size targetSize, const std::shared_ptr<CaptureWindow>& window,
    const std::optional<Rect>& customFrame, const std::optional<Rect>& windowFrameOverride,
    const std::optional<Rect>& captureRegion, const std::shared_ptr<CaptureDisplay>& targetDisplay,
    int displayScaleFactor, bool captureSystemAudio) const {
  StreamSetup setup;
  StreamConfiguration& config = setup.configuration;
  config.queueDepth = kQueueDepth;

  std::vector<Rect> screens = provider_.screenFrames();
  if (screens.empty()) throw ScreenRecordingError("Unable to get primary screen");
  const Rect primary = screens.front();
  if (!targetDisplay)
    throw ScreenRecordingError("Unable to determine sourceRect for configuration");
  const Rect displayFrame = targetDisplay->frame;

  Geometry geometry;
  if (captureRegion) {
    geometry = configureAreaCapture(config, *captureRegion, displayFrame, displayScaleFactor);
  } else if (customFrame) {
    geometry = configureCustomFrameCapture(config, primary, *customFrame, displayFrame,
                                           displayScaleFactor);
  } else if (window) {
    geometry = configureWindowCapture(config, *window, windowFrameOverride, displayFrame,
                                      displayScaleFactor);
  } else {
    geometry = configureDisplayCapture(config, displayFrame, displayScaleFactor);
  }
  setup.sourceRect = geometry.first;
  setup.viewport = geometry.second;

  config.pixelFormat = PixelFormat::nv12VideoRange;
  config.colorSpaceName = VideoConfiguration::extendedSRGBColorSpaceName();
  config.showsCursor = false;  // the pointer is not drawn into the video
  config.capturesAudio = captureSystemAudio;
  if (captureSystemAudio) {
    config.excludesCurrentProcessAudio = true;
    config.sampleRate = 48000;
    config.channelCount = 2;
    Logger::info("System audio capture enabled on screen stream (48 kHz stereo)");
  }
  // At most 60 pictures a second, and only when the content changes.
  config.minimumFrameInterval = MediaTime::make(1, 60);
  configureStreamOptimizations(config, targetSize, captureSystemAudio);
  return setup;
}

}  // namespace quendix
