#include "recording_hud/WindowTarget.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "design/panels/HUDPanelSupport.h"
#include "foundation/DispatchQueue.h"
#include "logging/PortCheck.h"
#include "window_sizing/WindowGeometry.h"

namespace quendix::hud {

using launcher::OnScreenWindow;
using launcher::WindowListSnapshot;
using launcher::WindowRecord;

namespace {

// Five reads a second: a moved window's highlight catches up within a
// fifth of a second, at two window-list walks per tick.
constexpr auto kFollowInterval = std::chrono::milliseconds(200);

double firstScreenHeight(const std::vector<TargetScreen>& screens) {
  return screens.empty() ? 0.0 : screens.front().frame.height;
}

bool isValidPID(const std::optional<std::int64_t>& pid) {
  return pid && *pid >= std::numeric_limits<std::int32_t>::min() &&
         *pid <= std::numeric_limits<std::int32_t>::max();
}

const WindowRecord* findRecord(const WindowListSnapshot& snapshot, std::uint32_t id) {
  for (const auto& record : snapshot.records) {
    if (record.number && *record.number == static_cast<std::int64_t>(id)) return &record;
  }
  return nullptr;
}

BottomLeftOriginRect offset(const BottomLeftOriginRect& r, const BottomLeftOriginRect& by) {
  return {r.x - by.x, r.y - by.y, r.width, r.height};
}

std::string sizeKey(double width, double height) {
  return "custom_" + std::to_string(static_cast<long long>(width)) + "_" +
         std::to_string(static_cast<long long>(height));
}

}  // namespace

bool isOccluder(const WindowRecord& record, pid_t ownPID) {
  if (!record.layer || *record.layer != 0) return false;
  if (isValidPID(record.ownerPID) && *record.ownerPID == ownPID) return false;
  if (record.alpha && *record.alpha <= 0.01) return false;
  return record.bounds && record.bounds->width > 1 && record.bounds->height > 1;
}

std::vector<Rect> occluderRects(const WindowListSnapshot& snapshot, std::uint32_t id) {
  std::vector<Rect> rects;
  for (const auto& record : snapshot.records) {
    if (record.number && *record.number == static_cast<std::int64_t>(id)) return rects;
    // Windows the manager does not show (minimised, other desktops) hide
    // nothing.
    if (record.isOnScreen == false) continue;
    if (isOccluder(record, snapshot.ownPID)) rects.push_back(*record.bounds);
  }
  return {};
}

std::optional<OnScreenWindow> readOnScreenWindow(const WindowListSnapshot& snapshot,
                                                 std::uint32_t id,
                                                 launcher::WindowListSource& source) {
  const auto* record = findRecord(snapshot, id);
  if (!record || record->isOnScreen != true || !record->bounds || !isValidPID(record->ownerPID)) {
    return std::nullopt;
  }
  const auto pid = static_cast<pid_t>(*record->ownerPID);
  const auto application = source.runningApplication(pid);
  OnScreenWindow window;
  window.id = id;
  window.pid = pid;
  window.bundleID = application ? application->bundleID : std::nullopt;
  if (record->ownerName) {
    window.appName = *record->ownerName;
  } else if (application && application->localizedName) {
    window.appName = *application->localizedName;
  } else {
    window.appName = "Window";
  }
  window.title = record->title.value_or("");
  window.frame = *record->bounds;
  window.placement = OnScreenWindow::Placement::visible;
  return window;
}

std::optional<OnScreenWindow> readOnScreenWindow(launcher::WindowListSource& source,
                                                 std::uint32_t id) {
  return readOnScreenWindow(source.snapshot(), id, source);
}

Size fitSize(double aspect, Size visibleSize) {
  const double maxWidth = 0.9 * visibleSize.width;
  const double maxHeight = 0.9 * visibleSize.height;
  double width = std::floor(maxWidth);
  double height = std::floor(width / aspect);
  if (height > maxHeight) {
    height = std::floor(maxHeight);
    width = std::floor(aspect * height);
  }
  const auto even = [](double v) { return static_cast<double>(static_cast<long long>(v) & ~1LL); };
  return {even(width), even(height)};
}

std::optional<TargetScreen> windowScreen(const Rect& windowFrame,
                                         const std::vector<TargetScreen>& screens) {
  const double height = firstScreenHeight(screens);
  for (const auto& screen : screens) {
    if (flipped(screen.frame, height).intersects(windowFrame)) return screen;
  }
  return std::nullopt;
}

Point labelOrigin(const BottomLeftOriginRect& window, Size labelSize,
                  const std::vector<BottomLeftOriginRect>& occluders,
                  const std::optional<TargetScreen>& screen) {
  const double w = labelSize.width;
  const double h = labelSize.height;
  const BottomLeftOriginRect visible = screen ? screen->visibleFrame : window;
  const Point candidates[] = {
      {window.minX() - 3, window.maxY() + 8},
      {window.minX() - 3, window.minY() - 8 - h},
      {window.minX() + 8, window.maxY() - 38 - h},
  };
  for (const auto& c : candidates) {
    const double x = std::min(visible.maxX() - w - 4, std::max(c.x, visible.minX() + 4));
    const double y = std::min(visible.maxY() - h - 4, std::max(c.y, visible.minY() + 4));
    if (std::abs(y - c.y) >= 1) continue;
    const BottomLeftOriginRect spot{x, y, w, h};
    const bool covered = std::any_of(occluders.begin(), occluders.end(), [&](const auto& o) {
      return spot.intersection(o).has_value();
    });
    if (!covered) return {std::round(x), std::round(y)};
  }
  const auto inside =
      design::HUDPanelSupport::clamp({candidates[2].x, candidates[2].y, w, h}, visible, 4);
  return {std::round(inside.x), std::round(inside.y)};
}

void WindowTargetLabelModel::update(const OnScreenWindow& window,
                                    const std::function<launcher::AppIcon(pid_t)>& iconOf) {
  if (!icon.value() || appName.value() != window.appName) {
    icon.set(iconOf ? iconOf(window.pid) : nullptr);
  }
  if (appName.value() != window.appName) appName.set(window.appName);
  if (title.value() != window.title) title.set(window.title);
  const auto size = quendix::sizeText(window.frame.width, window.frame.height);
  if (sizeText.value() != size) sizeText.set(size);
}

std::string windowTargetLabelSpokenText(const std::string& appName, const std::string& title,
                                        const std::string& sizeText) {
  return "Window to record: " + appName + ", " + title + ", " + sizeText;
}

std::vector<std::string> WindowTargetController::Ports::missing() const {
  return PortCheck()
      .require(windows, "windows")
      .require(screens, "screens")
      .require(screenUnderMouse, "screenUnderMouse")
      .require(palette, "palette")
      .require(makeScrim, "makeScrim")
      .require(makeLabel, "makeLabel")
      .require(raise, "raise")
      .require(resize, "resize")
      .require(orderLauncherFront, "orderLauncherFront")
      .require(announcer, "announcer")
      .require(defaults, "defaults")
      .missing();
}

std::shared_ptr<WindowTargetController> WindowTargetController::make(Ports ports) {
  return std::shared_ptr<WindowTargetController>(new WindowTargetController(std::move(ports)));
}

WindowTargetController::WindowTargetController(Ports ports) : ports_(std::move(ports)) {}

WindowTargetController::~WindowTargetController() = default;

void WindowTargetController::show(const OnScreenWindow& window, bool raise) {
  if (!target_ || target_->id != window.id) originalSize_ = window.frame.size();
  target_ = window;
  const auto generation = ++generation_;
  layout(window, ports_.windows->snapshot());
  if (!raise) return;
  if (ports_.raise) ports_.raise(window);
  // The request goes to the window manager; its answer shows in the next
  // listing, read one turn later.
  std::weak_ptr<WindowTargetController> weak = weak_from_this();
  const auto id = window.id;
  DispatchQueue::main().async([weak, generation, id] {
    const auto self = weak.lock();
    if (!self || self->generation_ != generation || !self->target_ || self->target_->id != id) {
      return;
    }
    self->refresh(true);
    if (self->target_ && self->ports_.orderLauncherFront) self->ports_.orderLauncherFront(true);
  });
}

void WindowTargetController::layout(const OnScreenWindow& window,
                                    const WindowListSnapshot& snapshot) {
  if (scrims_.empty() && ports_.makeScrim) {
    for (const auto& screen : ports_.screens()) {
      scrims_.push_back(Scrim{screen, ports_.makeScrim(screen), std::nullopt, {}, {}});
    }
  }
  if (!labelPanel_ && ports_.makeLabel) {
    labelPanel_ = ports_.makeLabel(label_);
    std::weak_ptr<WindowTargetController> weak = weak_from_this();
    label_.resizeEntries = [weak] {
      const auto self = weak.lock();
      return self ? self->resizeEntries() : std::vector<RUIMenuEntry>{};
    };
  }
  updateLabel(window);
  occluders_ = occluderRects(snapshot, window.id);
  position(window);
  for (auto& scrim : scrims_) scrim.view->orderFront();
  if (labelPanel_) labelPanel_->orderFront();
  if (ports_.orderLauncherFront) ports_.orderLauncherFront(false);
  startFollowTimer();
}

void WindowTargetController::updateLabel(const OnScreenWindow& window) {
  const auto source = ports_.windows;
  label_.update(window, [source](pid_t pid) { return source->applicationIcon(pid); });
}

void WindowTargetController::position(const OnScreenWindow& window) {
  const auto screens = ports_.screens();
  const double height = firstScreenHeight(screens);
  const auto frame = flipped(window.frame, height);
  std::vector<BottomLeftOriginRect> occluders;
  occluders.reserve(occluders_.size());
  for (const auto& o : occluders_) occluders.push_back(flipped(o, height));
  const auto palette = ports_.palette ? ports_.palette() : design::HUDPalette::light();

  for (auto& scrim : scrims_) {
    const auto local = offset(frame, scrim.screen.frame);
    std::vector<BottomLeftOriginRect> localOccluders;
    localOccluders.reserve(occluders.size());
    for (const auto& o : occluders) localOccluders.push_back(offset(o, scrim.screen.frame));
    // A window that stands still costs no drawing.
    if (scrim.palette == palette && scrim.target == local && scrim.occluders == localOccluders) {
      continue;
    }
    scrim.palette = palette;
    scrim.target = local;
    scrim.occluders = std::move(localOccluders);
    scrim.view->setContent(palette, scrim.target, scrim.occluders);
  }

  if (!labelPanel_) return;
  const auto size = labelPanel_->fitToContent();
  std::optional<TargetScreen> screen;
  for (const auto& s : screens) {
    if (s.frame.intersection(frame)) {
      screen = s;
      break;
    }
  }
  if (!screen && ports_.screenUnderMouse) screen = ports_.screenUnderMouse();
  labelPanel_->setOrigin(labelOrigin(frame, size, occluders, screen));
}

void WindowTargetController::startFollowTimer() {
  std::weak_ptr<WindowTargetController> weak = weak_from_this();
  timer_ = std::make_unique<DispatchTimer>(DispatchQueue::main(), kFollowInterval,
                                           std::chrono::milliseconds(0), [weak] {
                                             if (const auto self = weak.lock())
                                               self->refresh(false);
                                           });
  timer_->start();
}

void WindowTargetController::refresh(bool force) {
  if (!target_) return;
  const auto snapshot = ports_.windows->snapshot();
  const auto fresh = readOnScreenWindow(snapshot, target_->id, *ports_.windows);
  if (!fresh) {
    clear();
    onTargetGone();
    return;
  }
  auto freshOccluders = occluderRects(snapshot, target_->id);
  if (!force && *fresh == *target_ && freshOccluders == occluders_) return;
  const auto old = *target_;
  target_ = fresh;
  occluders_ = std::move(freshOccluders);
  updateLabel(*fresh);
  position(*fresh);
  if (fresh->frame.size() != old.frame.size() || fresh->title != old.title) {
    onTargetChanged(*fresh);
  }
}

void WindowTargetController::clear() {
  ++generation_;
  target_.reset();
  timer_.reset();
  for (auto& scrim : scrims_) scrim.view->orderOut();
  scrims_.clear();
  if (labelPanel_) labelPanel_->orderOut();
}

std::vector<RUIMenuEntry> WindowTargetController::resizeEntries() {
  std::vector<RUIMenuEntry> entries;
  if (!target_) return entries;
  const auto window = *target_;
  const auto current = window.frame.size();
  std::weak_ptr<WindowTargetController> weak = weak_from_this();
  const auto entry = [&](Size size, std::string detail) {
    RUIMenuEntry e;
    e.title = quendix::sizeText(size.width, size.height);
    e.detail = std::move(detail);
    e.isChecked = std::trunc(size.width) == std::trunc(current.width) &&
                  std::trunc(size.height) == std::trunc(current.height);
    e.action = [weak, window, size] {
      if (const auto self = weak.lock()) self->resize(window, size.width, size.height);
    };
    return e;
  };
  RUIMenuEntry separator;
  separator.isSeparator = true;

  RUIMenuEntry header;
  header.title = "Resize the window to";
  header.isEnabled = false;
  header.isHeader = true;
  entries.push_back(header);
  entries.push_back(entry({1280, 720}, "720p"));
  entries.push_back(entry({1920, 1080}, "1080p"));
  entries.push_back(entry({1440, 900}, "16:10"));
  if (const auto screen = windowScreen(window.frame, ports_.screens())) {
    const Size visible = screen->visibleFrame.size();
    entries.push_back(separator);
    entries.push_back(entry(fitSize(16.0 / 9.0, visible), "Fit 16:9"));
    entries.push_back(entry(fitSize(4.0 / 3.0, visible), "Fit 4:3"));
  }
  if (originalSize_) {
    entries.push_back(separator);
    entries.push_back(entry(*originalSize_, "Original size"));
  }
  return entries;
}

void WindowTargetController::resize(const OnScreenWindow& window, double width, double height) {
  if (!ports_.resize) return;
  const auto key = sizeKey(width, height);
  std::weak_ptr<WindowTargetController> weak = weak_from_this();
  ports_.resize(window, key, [weak, key](TargetResizeOutcome outcome) {
    const auto self = weak.lock();
    if (!self || outcome == TargetResizeOutcome::windowNotFound) return;
    if (outcome == TargetResizeOutcome::resized) {
      if (self->ports_.defaults) self->ports_.defaults->set("previousWindowSizeKey", key.c_str());
    } else if (self->ports_.announcer) {
      announceForScreenReader(*self->ports_.announcer,
                              "Couldn’t resize this window. You can still record it.", true);
    }
    self->refresh(true);
  });
}

}  // namespace quendix::hud
