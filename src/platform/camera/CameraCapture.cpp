#include "platform/camera/CameraCapture.h"

namespace quendix {

void CameraFrameDelivery::setHandler(CameraStream::FrameHandler handler,
                                     std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard lock(mutex_);
  if (!handler || !queue) {
    target_.reset();
    return;
  }
  target_ = std::make_shared<Target>(Target{std::move(handler), std::move(queue)});
}

bool CameraFrameDelivery::deliver(const SampleBuffer& frame) {
  std::shared_ptr<Target> target;
  {
    std::lock_guard lock(mutex_);
    target = target_;
  }
  if (!target) return false;
  if (inFlight_->exchange(true)) return false;
  target->queue->async([target, frame, inFlight = inFlight_] {
    inFlight->store(false);
    target->handler(frame);
  });
  return true;
}

}  // namespace quendix
