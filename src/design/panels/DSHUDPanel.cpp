#include "design/panels/DSHUDPanel.h"

#include "foundation/DispatchQueue.h"

namespace quendix::design {

DSHUDPanel::Options DSHUDPanel::options(Kind kind) {
  const Size content{0, 0};
  switch (kind) {
    case Kind::launcher:
      return {content, true, floatingLevel, true, true, 12, false};
    case Kind::recordingBar:
      // A recording of another program's fullscreen window keeps its bar.
      return {content, true, statusBarLevel, false, true, 14, true, true};
    case Kind::recordingBarConfirm:
      return {content, true, statusBarLevel, true, true, 12, false};
    case Kind::speakerNotes:
      return {{320, 380}, false, floatingLevel, true, true, 12, true};
    case Kind::countdown:
      return {content, true, statusBarLevel, true, true, 16, false};
    case Kind::areaToolbar:
      return {content, true, aboveStatusBarLevel, true, true, 12, false};
    case Kind::areaHint:
      return {content, true, aboveStatusBarLevel, false, true, 8, false};
    case Kind::windowLabel:
      return {content, true, floatingLevel, false, true, 9, false};
    case Kind::uploadCard:
      return {content, true, floatingLevel, true, true, 12, false};
    case Kind::uploadNotice:
      return {content, true, floatingLevel, false, true, 12, false};
  }
  return {};
}

DSHUDPanel::WindowSettings DSHUDPanel::windowSettings(const Options& options) {
  const Size initial = options.selfSizing ? Size{100, 100} : options.size;
  return {{0, 0, initial.width, initial.height},
          options.level,
          options.allowsKey,
          options.excludedFromCapture,
          options.cornerRadius,
          options.movable,
          !options.selfSizing,
          options.aboveApplications};
}

DSHUDPanel::Options DSHUDPanel::optionsFor(const WindowSettings& settings) {
  Options options;
  options.size = {settings.initialFrame.width, settings.initialFrame.height};
  options.level = settings.level;
  options.allowsKey = settings.allowsKey;
  options.excludedFromCapture = settings.excludedFromCapture;
  options.cornerRadius = settings.cornerRadius;
  options.movable = settings.movable;
  options.aboveApplications = settings.aboveApplications;
  return options;
}

std::shared_ptr<DSHUDPanel> DSHUDPanel::make(const Options& options, const WindowFactory& factory) {
  auto panel = std::make_shared<DSHUDPanel>(factory(windowSettings(options)), options);
  PanelWindow& window = *panel->window_;
  window.setContentLayoutHandler([weak = std::weak_ptr<DSHUDPanel>(panel)] {
    if (auto p = weak.lock()) p->contentLayoutDidFinish();
  });
  Size size = options.size;
  if (options.selfSizing) size = window.fittingSize().value_or(Size{100, 100});
  const BottomLeftOriginRect frame = window.frame();
  window.setFrame({frame.x, frame.y, size.width, size.height});
  window.invalidateShadow();
  return panel;
}

DSHUDPanel::DSHUDPanel(std::shared_ptr<PanelWindow> window, const Options& options)
    : window_(std::move(window)),
      allowsKey_(options.allowsKey),
      isSelfSizing_(options.selfSizing) {}

void DSHUDPanel::setAllowsKey(bool allows) {
  if (allows == allowsKey_) return;
  allowsKey_ = allows;
  window_->setAllowsKey(allows);
}

void DSHUDPanel::contentLayoutDidFinish() {
  const std::optional<Size> fitting = window_->fittingSize();
  if (!fitting) return;
  if (reportedSize_ && *reportedSize_ == *fitting) return;
  reportedSize_ = fitting;
  // Never inside the layout pass: a refit lays out again.
  DispatchQueue::main().async([weak = weak_from_this()] {
    if (auto panel = weak.lock()) panel->reportContentSize();
  });
}

void DSHUDPanel::reportContentSize() {
  if (onContentSizeChange) {
    onContentSizeChange();
    return;
  }
  if (isSelfSizing_) HUDPanelSupport::fit(*this, refitAnchor);
}

}  // namespace quendix::design
