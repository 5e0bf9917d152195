#include "launcher/OutsideClickMonitors.h"

#include "foundation/DispatchQueue.h"

namespace quendix::launcher {

OutsideClickMonitors::OutsideClickMonitors(std::shared_ptr<InputSystem> input,
                                           std::function<bool(Point)> isOwnWindowAt)
    : input_(std::move(input)), isOwnWindowAt_(std::move(isOwnWindowAt)) {}

OutsideClickMonitors::~OutsideClickMonitors() {
  remove();
}

void OutsideClickMonitors::install(LauncherEventHandlers handlers) {
  remove();
  installed_ = std::make_shared<LauncherEventHandlers>(std::move(handlers));
  if (!input_) return;
  std::weak_ptr<LauncherEventHandlers> weak = installed_;
  auto isOwn = isOwnWindowAt_;
  tap_ = input_->createEventTap([weak, isOwn](const InputEvent& event) {
    if (event.type != InputEvent::Type::leftMouseDown &&
        event.type != InputEvent::Type::rightMouseDown) {
      return;
    }
    const Point at{event.location.x, event.location.y};
    DispatchQueue::main().async([weak, isOwn, at] {
      const auto handlers = weak.lock();
      if (!handlers || (isOwn && isOwn(at))) return;
      handlers->outsideClick();
    });
  });
}

void OutsideClickMonitors::remove() {
  tap_.reset();
  installed_.reset();
}

void OutsideClickMonitors::forwardLocalClick(const std::optional<LauncherClickedWindow>& window) {
  if (installed_) installed_->localClick(window);
}

bool OutsideClickMonitors::forwardKeyDown(LauncherKey key) {
  return installed_ && installed_->keyDown(key);
}

}  // namespace quendix::launcher
