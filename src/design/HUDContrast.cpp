#include "design/HUDContrast.h"

#include "foundation/DispatchQueue.h"

namespace quendix::design {

HUDContrast::HUDContrast(std::shared_ptr<DisplayOptions> options)
    : options_(std::move(options)),
      increased_(options_->increaseContrast()),
      self_(std::make_shared<HUDContrast*>(this)) {
  std::weak_ptr<HUDContrast*> weak = self_;
  observer_ = options_->onChange([weak] {
    DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) (*self)->refresh();
    });
  });
}

HUDContrast::~HUDContrast() {
  observer_.reset();
  self_.reset();
}

Subscription HUDContrast::subscribe(std::function<void(bool)> handler) {
  return increased_.subscribeToChanges(
      [handler = std::move(handler)](const bool& v) { handler(v); });
}

void HUDContrast::refresh() {
  const bool wanted = options_->increaseContrast() || debugForceIncreased_;
  increased_.setIfChanged(wanted);
}

ReduceMotion::ReduceMotion(std::shared_ptr<DisplayOptions> options)
    : options_(std::move(options)),
      on_(options_->reduceMotion()),
      self_(std::make_shared<ReduceMotion*>(this)) {
  std::weak_ptr<ReduceMotion*> weak = self_;
  observer_ = options_->onChange([weak] {
    DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) (*self)->on_.setIfChanged((*self)->options_->reduceMotion());
    });
  });
}

ReduceMotion::~ReduceMotion() {
  observer_.reset();
  self_.reset();
}

Subscription ReduceMotion::subscribe(std::function<void(bool)> handler) {
  return on_.subscribeToChanges([handler = std::move(handler)](const bool& v) { handler(v); });
}

HUDTheme::HUDTheme(std::shared_ptr<AppearanceSource> appearance, HUDContrast& contrast)
    : appearance_(std::move(appearance)),
      contrast_(contrast),
      palette_(HUDPalette::resolve(appearance_->colorScheme(), contrast.isIncreased())),
      self_(std::make_shared<HUDTheme*>(this)) {
  std::weak_ptr<HUDTheme*> weak = self_;
  appearanceObservation_ = appearance_->onChange([weak] {
    DispatchQueue::main().async([weak] {
      if (auto self = weak.lock()) (*self)->update();
    });
  });
  contrastObservation_ = contrast_.subscribe([this](bool increased) { update(increased); });
}

HUDTheme::~HUDTheme() {
  appearanceObservation_.reset();
  self_.reset();
}

Subscription HUDTheme::subscribe(std::function<void(const HUDPalette&)> handler) {
  return changed_.connect(std::move(handler));
}

void HUDTheme::update(std::optional<bool> increased) {
  const HUDPalette& wanted =
      HUDPalette::resolve(appearance_->colorScheme(), increased.value_or(contrast_.isIncreased()));
  if (wanted == palette_) return;
  palette_ = wanted;
  changed_.emit(palette_);
}

}  // namespace quendix::design
