#include "window_sizing/WindowResizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "logging/Logger.h"
#include "window_sizing/WindowDimensionManager.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix {

namespace {

constexpr Logger::Component kWindowPrepLog{"WINDOW_PREP"};

// How long an application gets to apply a new size before the window list
// is asked again; shorter misses slow applications, longer holds the menu.
constexpr auto kResizeSettleDelay = std::chrono::milliseconds(150);
constexpr int kResizeSettleLooks = 7;
// How long leaving full screen may take (the window manager animates it).
constexpr auto kFullScreenExitDelay = std::chrono::milliseconds(400);

void wait(Clock::Duration d, const std::stop_token& stop) {
  if (!Clock::current().sleepFor(d, stop)) throw CancellationError();
}

std::string whole(double v) { return std::to_string(static_cast<long long>(v)); }

// False while a size change was asked for and the window still has its old size.
bool sizeLanded(const Rect& original, const Rect& requested, const Rect& actual) {
  const double t = WindowResizer::resizeVerificationTolerance;
  const bool asked = std::abs(requested.width - original.width) > t ||
                     std::abs(requested.height - original.height) > t;
  const bool unchanged = std::abs(actual.width - original.width) <= t &&
                         std::abs(actual.height - original.height) <= t;
  return !asked || !unchanged;
}

}  // namespace

std::string describeRect(const Rect& r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f, %.1f, %.1f)", r.x, r.y, r.width, r.height);
  return buf;
}

WindowResizer::WindowResizer(std::shared_ptr<WindowServer> server,
                             std::function<bool()> accessibilityGranted)
    : server_(std::move(server)), accessibilityGranted_(std::move(accessibilityGranted)) {}

Rect WindowResizer::process(const CaptureWindow& window, const std::string& sizeKey,
                            std::stop_token stop) {
  if (!accessibilityGranted_()) throw WindowResizerError::accessibilityPermissionDenied();
  const std::uint32_t number = window.windowID;
  exitNativeFullScreenIfNeeded(window, stop);

  const auto info = getWindowInfo(number);
  if (!info) throw WindowResizerError::windowNotFound(number);
  const auto screens = server_->screens();
  const auto target = screen(info->bounds, screens);
  if (!target) throw WindowResizerError::screenNotFound();

  const auto dimensions = calculateWindowDimensions(sizeKey, *target);
  const Rect first = screens.front().frame;
  const Rect screenFrame{target->frame.x,
                         first.y + first.height - (target->frame.y + target->frame.height),
                         target->frame.width, target->frame.height};
  const Rect newFrame =
      calculateNewFrame(info->bounds, screenFrame, dimensions, target->visibleFrame, first);

  setWindowPositionAndSize(*info, newFrame);
  wait(kResizeSettleDelay, stop);

  auto after = getWindowInfo(number);
  // The window manager applies a size when it gets to it, which on a busy
  // desktop is after the first look: look again for a while before calling
  // the size refused.
  for (int look = 1; after && look < kResizeSettleLooks && !sizeLanded(info->bounds, newFrame, after->bounds);
       ++look) {
    wait(kResizeSettleDelay, stop);
    after = getWindowInfo(number);
  }
  if (!after) throw WindowResizerError::windowNotFound(number);
  try {
    verifyResizeApplied(info->bounds, newFrame, after->bounds);
  } catch (const WindowResizerError&) {
    try {
      setWindowPositionAndSize(*after, info->bounds);
    } catch (const WindowResizerError&) {
      // The verification's error is the one worth reporting.
    }
    throw;
  }
  kWindowPrepLog.info("Window resized to key=" + sizeKey + " frame=" + describeRect(after->bounds));
  return after->bounds;
}

void WindowResizer::exitNativeFullScreenIfNeeded(const CaptureWindow& window,
                                                 std::stop_token stop) {
  const auto info = getWindowInfo(window.windowID);
  if (!info) throw WindowResizerError::windowNotFound(window.windowID);
  const auto elements = server_->applicationWindows(info->ownerPID);
  if (!elements) return;
  const auto element = findAXWindow(*elements, *info);
  if (!element || !isNativeFullScreen(*element)) return;

  const auto result = server_->setElementFullScreen(*element, false);
  if (result != ElementResult::success) {
    kWindowPrepLog.warning("Failed to exit native fullscreen (AX error " +
                           std::to_string(static_cast<int>(result)) + ")");
    throw WindowResizerError::windowIsFullScreen();
  }
  wait(kFullScreenExitDelay, stop);
  if (isNativeFullScreen(*element)) {
    kWindowPrepLog.warning("Window remained in native fullscreen after AXFullScreen=false");
    throw WindowResizerError::windowIsFullScreen();
  }
  kWindowPrepLog.info("Exited native fullscreen before resize");
}

bool WindowResizer::isNativeFullScreen(WindowElement element) {
  return server_->elementFullScreen(element).value_or(false);
}

std::optional<WindowResizer::WindowInfo> WindowResizer::getWindowInfo(std::uint32_t number) {
  const auto list = server_->windowIncluding(number);
  if (!list) {
    Logger::error("Failed to get window info list.");
    return std::nullopt;
  }
  for (const auto& entry : *list) {
    if (entry.windowNumber == number && entry.ownerPID && entry.bounds) {
      return WindowInfo{*entry.ownerPID, *entry.bounds, entry.title};
    }
  }
  return std::nullopt;
}

std::optional<WindowElement> WindowResizer::findAXWindow(const std::vector<WindowElement>& elements,
                                                         const WindowInfo& info) {
  std::optional<WindowElement> best;
  double bestScore = 0;
  for (const auto element : elements) {
    double score = 0;
    if (info.title && !info.title->empty() && server_->elementTitle(element) == info.title) {
      score += 1000;
    }
    const auto position = server_->elementPosition(element);
    const auto size = server_->elementSize(element);
    if (position && size) {
      const Rect& b = info.bounds;
      score += std::max(0.0, 500 - (std::abs(position->x - b.x) + std::abs(position->y - b.y)));
      score += std::max(0.0, 300 - (std::abs(size->width - b.width) +
                                    std::abs(size->height - b.height)));
    }
    if (score > bestScore) {
      bestScore = score;
      best = element;
    }
  }
  return best;
}

WindowResizer::Dimensions WindowResizer::calculateWindowDimensions(const std::string& key,
                                                                   const WindowScreen& screen) {
  const int usableWidth =
      static_cast<int>(std::min(screen.visibleFrame.width, screen.frame.width));
  const int usableHeight =
      static_cast<int>(std::min(screen.visibleFrame.height, screen.frame.height));
  const WindowDimensionManager manager(usableWidth, usableHeight);
  const auto capped = [&](const WindowSize& s) {
    return Dimensions{std::min(s.width, usableWidth), std::min(s.height, usableHeight)};
  };

  if (const auto found = manager.size(key)) {
    const auto d = capped(*found);
    Logger::info("Calculated window dimensions: " + std::to_string(d.first) + "x" +
                 std::to_string(d.second) + " for screen: " + std::to_string(usableWidth) + "x" +
                 std::to_string(usableHeight) + " (key=" + key + ")");
    return d;
  }

  auto popular = manager.dimensionCollection().popular_sizes;
  std::stable_sort(popular.begin(), popular.end(), [](const WindowSize& a, const WindowSize& b) {
    return a.width != b.width ? a.width > b.width : a.height > b.height;
  });
  std::optional<std::string> taken;
  for (const auto& s : popular) {
    if (s.width <= usableWidth && s.height <= usableHeight) {
      taken = s.key;
      break;
    }
  }
  if (!taken && usableWidth >= 1024 && usableHeight >= 640) {
    taken = "custom_" + std::to_string(usableWidth) + "_" + std::to_string(usableHeight);
  }
  if (taken) {
    if (const auto s = manager.size(*taken)) {
      const auto d = capped(*s);
      Logger::warning("Unknown size key " + key + "; using best-fit " + std::to_string(d.first) +
                      "x" + std::to_string(d.second));
      return d;
    }
  }
  Logger::warning("No suitable size found, using full usable screen: " +
                  std::to_string(usableWidth) + "x" + std::to_string(usableHeight));
  return {usableWidth, usableHeight};
}

Rect WindowResizer::calculateNewFrame(const Rect& windowBounds, const Rect& screenFrame,
                                      Dimensions dimensions,
                                      const std::optional<Rect>& visibleFrame,
                                      const Rect& firstScreenFrame) {
  Rect area = screenFrame;
  if (visibleFrame) {
    area = Rect{visibleFrame->x,
                firstScreenFrame.y + firstScreenFrame.height -
                    (visibleFrame->y + visibleFrame->height),
                visibleFrame->width, visibleFrame->height};
  }
  Rect frame{windowBounds.x, windowBounds.y, static_cast<double>(dimensions.first),
             static_cast<double>(dimensions.second)};
  if (frame.maxX() > area.maxX()) frame.x = area.maxX() - frame.width;
  if (frame.maxY() > area.maxY()) frame.y = area.maxY() - frame.height;
  if (frame.x < area.x) frame.x = area.x;
  if (frame.y < area.y) frame.y = area.y;
  kWindowPrepLog.info("Calculated resize frame (origin preserved): " + describeRect(frame) +
                      " within visible area: " + describeRect(area));
  return frame;
}

void WindowResizer::setWindowPositionAndSize(const WindowInfo& info, const Rect& newFrame) {
  const auto elements = server_->applicationWindows(info.ownerPID);
  if (!elements) throw WindowResizerError::failedToGetWindowAttribute("windows");
  const auto element = findAXWindow(*elements, info);
  if (!element) throw WindowResizerError::failedToSetWindowAttribute("position/size");
  const bool done = processWindowPositionElement(*element, newFrame.x, newFrame.y) &&
                    processWindowSizeElement(*element, newFrame.width, newFrame.height);
  if (!done) throw WindowResizerError::failedToSetWindowAttribute("position/size");
}

bool WindowResizer::processWindowPositionElement(WindowElement element, double newX, double newY) {
  if (!server_->elementPosition(element)) {
    Logger::error("Failed to get window position attribute.");
    return false;
  }
  const auto result = server_->setElementPosition(element, WindowPoint{newX, newY});
  if (result != ElementResult::success) {
    Logger::error("Failed to set window position. Error code: " +
                  std::to_string(static_cast<int>(result)));
    return false;
  }
  return true;
}

bool WindowResizer::processWindowSizeElement(WindowElement element, double newWidth,
                                             double newHeight) {
  if (!server_->elementSize(element)) {
    Logger::error("Failed to get window size attribute.");
    return false;
  }
  const auto result = server_->setElementSize(element, Size{newWidth, newHeight});
  if (result != ElementResult::success) {
    Logger::error("Failed to set window size. Error code: " +
                  std::to_string(static_cast<int>(result)));
    return false;
  }
  return true;
}

void WindowResizer::verifyResizeApplied(const Rect& original, const Rect& requested,
                                        const Rect& actual) {
  if (sizeLanded(original, requested, actual)) return;
  kWindowPrepLog.warning("AX size set succeeded but CGWindow bounds stayed at " +
                         whole(actual.width) + "x" + whole(actual.height));
  throw WindowResizerError::windowDidNotResize();
}

}  // namespace quendix
