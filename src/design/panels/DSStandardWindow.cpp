#include "design/panels/DSStandardWindow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "foundation/DispatchQueue.h"
#include "foundation/UserDefaults.h"

namespace quendix::design {

DSStandardWindow::Options DSStandardWindow::options(Kind kind) {
  switch (kind) {
    case Kind::updateStatus:
      return {"Quendix update", {420, 260}, "UpdateWindow", std::nullopt, false, false};
    case Kind::signIn:
      return {"Sign in to Quendix", {420, 380}, "SignInWindow", std::nullopt, false, false};
    case Kind::setup:
      return {"Set up Quendix", {800, 1000}, std::nullopt, Size{800, 600}, true, true};
    case Kind::tour:
      return {"Quendix tour", {1120, 742}, std::nullopt, Size{720, 517}, true, true};
    case Kind::settings:
      return {"Settings", {900, 800}, std::nullopt, Size{900, 800}, true, true};
  }
  return {};
}

DSStandardWindow::DSStandardWindow(const Options& options, std::shared_ptr<StandardWindowHost> host,
                                   const Environment& environment)
    : options_(options),
      host_(std::move(host)),
      screens_(environment.screens),
      defaults_(environment.defaults) {}

std::shared_ptr<DSStandardWindow> DSStandardWindow::make(const Options& options,
                                                         std::shared_ptr<StandardWindowHost> host,
                                                         const Environment& environment) {
  auto window = std::make_shared<DSStandardWindow>(options, host, environment);
  host->setMinContentSize(options.minSize.value_or(Size{std::min(320.0, options.size.width), 200}));
  if (options.hudChrome) {
    if (!environment.appearance || environment.contrast == nullptr)
      throw std::invalid_argument("a window with HUD chrome is made without its look");
    window->hudTheme_ =
        std::make_unique<HUDWindowTheme>(environment.appearance, *environment.contrast);
    window->hudTheme_->setWindow(host);
    window->hudTheme_->refresh();
  }

  std::optional<BottomLeftOriginRect> restored;
  if (options.autosaveName) {
    if (auto saved = environment.defaults.arrayForKey(frameDefaultsKey(*options.autosaveName));
        saved && saved->size() == 4) {
      double v[4];
      bool complete = true;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto d = (*saved)[i].asDouble();
        complete = complete && d && std::isfinite(*d);
        v[i] = d.value_or(0);
      }
      if (complete && v[2] > 0 && v[3] > 0) restored = BottomLeftOriginRect{v[0], v[1], v[2], v[3]};
    }
  }
  if (restored && isFrameOnScreen(environment.screens, *restored))
    host->setFrame(*restored);
  else
    window->placeForSize(options.size);

  if (options.autosaveName) {
    window->saveFrame();
    host->setFrameChangeHandler([weak = std::weak_ptr<DSStandardWindow>(window)] {
      if (auto w = weak.lock()) w->frameDidChange();
    });
  }
  return window;
}

void DSStandardWindow::show(bool focusContent, Size size, Size minSize) {
  const bool hidden = !host_->isVisible();
  if (hidden && focusContent) host_->focusContentWithoutTextField();
  if (hidden && !host_->isMiniaturized()) {
    if (auto screen = screenForNewWindow(screens_)) {
      const BottomLeftOriginRect& v = screen->visibleFrame;
      const Size fits =
          host_->contentSizeFor({v.width - 2 * screenMargin, v.height - 2 * screenMargin});
      host_->setMinContentSize(
          {std::min(fits.width, minSize.width), std::min(fits.height, minSize.height)});
    }
    placeForSize(size);
  }
  host_->makeKeyAndOrderFront();
}

DSStandardWindow::KeyAction DSStandardWindow::keyAction(unsigned modifiers, char32_t key) {
  if (modifiers != control) return KeyAction::none;
  if (key == U'w' || key == U'W') return KeyAction::close;
  if (key == U'm' || key == U'M') return KeyAction::miniaturize;
  return KeyAction::none;
}

bool DSStandardWindow::performKeyEquivalent(unsigned modifiers, char32_t key) {
  switch (keyAction(modifiers, key)) {
    case KeyAction::close:
      host_->close();
      return true;
    case KeyAction::miniaturize:
      host_->miniaturize();
      return true;
    case KeyAction::none:
      return false;
  }
  return false;
}

std::optional<ScreenInfo> DSStandardWindow::screenForNewWindow(const Screens& screens) {
  const Point p = screens.pointerLocation();
  for (const auto& s : screens.screens()) {
    // Placement rectangles are bottom-left origin: the bottom edge belongs
    // to the screen, the top edge does not.
    const auto& f = s.frame;
    if (p.x >= f.minX() && p.x < f.maxX() && p.y >= f.minY() && p.y < f.maxY()) return s;
  }
  if (auto key = screens.keyWindowScreen()) return key;
  return screens.mainScreen();
}

std::optional<BottomLeftOriginRect> DSStandardWindow::sizeAndCenter(const Screens& screens,
                                                                    Size frameSize) {
  const auto screen = screenForNewWindow(screens);
  if (!screen) return std::nullopt;
  const BottomLeftOriginRect& v = screen->visibleFrame;
  const double w = std::min(v.width - 2 * screenMargin, frameSize.width);
  const double h = std::min(v.height - 2 * screenMargin, frameSize.height);
  return BottomLeftOriginRect{v.midX() - w / 2, v.minY() + std::round((v.height - h) * 0.55), w, h};
}

bool DSStandardWindow::isFrameOnScreen(const Screens& screens, const BottomLeftOriginRect& frame) {
  for (const auto& s : screens.screens()) {
    const auto overlap = s.visibleFrame.intersection(frame);
    if (overlap && overlap->width >= 100 && overlap->height >= 60) return true;
  }
  return false;
}

std::string DSStandardWindow::frameDefaultsKey(const std::string& autosaveName) {
  return "windowFrame." + autosaveName;
}

void DSStandardWindow::placeForSize(Size contentSize) {
  if (auto frame = sizeAndCenter(screens_, host_->frameSizeFor(contentSize)))
    host_->setFrame(*frame);
  else
    host_->center();
}

DSStandardWindow::~DSStandardWindow() {
  if (savePending_) saveFrame();
}

void DSStandardWindow::frameDidChange() {
  if (savePending_) return;
  savePending_ = true;
  DispatchQueue::main().asyncAfter(frameSaveDelay, [weak = weak_from_this()] {
    auto window = weak.lock();
    if (!window) return;
    window->savePending_ = false;
    window->saveFrame();
  });
}

void DSStandardWindow::saveFrame() {
  if (!options_.autosaveName) return;
  const BottomLeftOriginRect f = host_->frame();
  const DefaultsValue frame = DefaultsValue::Array{f.x, f.y, f.width, f.height};
  const std::string key = frameDefaultsKey(*options_.autosaveName);
  if (defaults_.object(key) == frame) return;
  defaults_.set(key, frame);
}

}  // namespace quendix::design
