#include "launcher/RememberedSelection.h"

#include <cmath>
#include <cstdlib>

#include "foundation/NumberText.h"

namespace quendix::launcher {

namespace {

// The pieces of `text` between separators that read as finite numbers, in
// order; empty pieces and others are dropped.
std::vector<double> numbers(const std::string& text, char separator) {
  std::vector<double> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    if (!piece.empty() && !std::isspace(static_cast<unsigned char>(piece.front()))) {
      char* parsedEnd = nullptr;
      const double value = std::strtod(piece.c_str(), &parsedEnd);
      // A stored infinity or NaN is no size anyone drew; it counts as junk.
      if (parsedEnd == piece.c_str() + piece.size() && std::isfinite(value)) out.push_back(value);
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

CaptureMode rememberedCaptureMode(const UserDefaults& defaults) {
  if (const auto raw = defaults.stringForKey(defaults_key::kCaptureMode)) {
    if (const auto mode = captureMode(*raw)) return *mode;
  }
  const auto kind = defaults.stringForKey(defaults_key::kLastTargetKind);
  if (kind == "app" || kind == "window") return CaptureMode::window;
  if (kind == "area") return CaptureMode::area;
  return CaptureMode::screen;
}

void rememberCaptureMode(UserDefaults& defaults, CaptureMode mode) {
  defaults.set(defaults_key::kCaptureMode, std::string(rawValue(mode)));
}

std::optional<RememberedArea> rememberedArea(const UserDefaults& defaults) {
  const auto rect = defaults.stringForKey(defaults_key::kAreaRect);
  if (!rect) return std::nullopt;
  const auto uuid = defaults.stringForKey(defaults_key::kAreaDisplayUUID);
  if (!uuid) return std::nullopt;
  const auto values = numbers(*rect, ',');
  if (values.size() != 4 || !(values[2] > 0) || !(values[3] > 0)) return std::nullopt;
  return RememberedArea{BottomLeftOriginRect{values[0], values[1], values[2], values[3]}, *uuid};
}

void rememberArea(UserDefaults& defaults, const RememberedArea& area) {
  defaults.set(defaults_key::kAreaRect,
               roundTripText(area.rect.x) + "," + roundTripText(area.rect.y) + "," +
                   roundTripText(area.rect.width) + "," + roundTripText(area.rect.height));
  defaults.set(defaults_key::kAreaDisplayUUID, area.displayUUID);
}

std::optional<RememberedWindow> rememberedWindow(const UserDefaults& defaults) {
  const auto bundleID = defaults.stringForKey(defaults_key::kAppBundleID);
  if (!bundleID || bundleID->empty()) return std::nullopt;
  const auto title = defaults.stringForKey(defaults_key::kWindowTitle);
  if (!title) return std::nullopt;
  RememberedWindow window;
  window.bundleID = *bundleID;
  window.title = *title;
  window.appName = defaults.stringForKey(defaults_key::kAppName).value_or(*bundleID);
  const auto size = numbers(defaults.stringForKey(defaults_key::kWindowSize).value_or(""), 'x');
  if (size.size() == 2) window.size = Size{size[0], size[1]};
  return window;
}

void rememberWindow(UserDefaults& defaults, const RememberedWindow& window) {
  defaults.set(defaults_key::kAppBundleID, window.bundleID);
  defaults.set(defaults_key::kAppName, window.appName);
  defaults.set(defaults_key::kWindowTitle, window.title);
  const Size size = window.size.value_or(Size{});
  const auto whole = [](double v) {
    return std::isfinite(v) ? std::to_string(static_cast<long long>(v)) : std::string("0");
  };
  defaults.set(defaults_key::kWindowSize, whole(size.width) + "x" + whole(size.height));
}

std::optional<RememberedWindowMatch> matchRememberedWindow(
    const UserDefaults& defaults, const std::vector<OnScreenWindow>& windows) {
  const auto remembered = rememberedWindow(defaults);
  if (!remembered) return std::nullopt;
  std::vector<OnScreenWindow> candidates;
  for (const auto& window : windows) {
    if (window.bundleID == remembered->bundleID &&
        window.placement != OnScreenWindow::Placement::fullScreenElsewhere) {
      candidates.push_back(window);
    }
  }
  std::vector<const OnScreenWindow*> titled;
  for (const auto& window : candidates) {
    if (window.title == remembered->title) titled.push_back(&window);
  }
  if (!titled.empty()) {
    if (remembered->size) {
      for (const auto* window : titled) {
        if (window->frame.width == remembered->size->width &&
            window->frame.height == remembered->size->height) {
          return RememberedWindowMatch{RememberedWindowMatch::Kind::exact, *window, {}};
        }
      }
    }
    return RememberedWindowMatch{RememberedWindowMatch::Kind::exact, *titled.front(), {}};
  }
  const auto best = bestWindow(candidates);
  if (!best) return std::nullopt;
  return RememberedWindowMatch{RememberedWindowMatch::Kind::sameApp, *best,
                               remembered->title.empty() ? remembered->appName : remembered->title};
}

std::string appSoundCaption() {
  return "Your computer is playing sound through speakers and your microphone is on, so the "
         "microphone already picks up app sounds. Quendix only records app sound as its own "
         "track when you use headphones or earbuds.";
}

}  // namespace quendix::launcher
