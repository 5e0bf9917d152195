#include "capture/audio/HeadphoneOutputProbe.h"

#include "capture/audio/AudioOutputRoute.h"

namespace quendix {

std::optional<bool> HeadphoneOutputProbe::defaultOutputIsHeadphones() const {
  const auto device = defaultOutputDeviceID(hardware_);
  if (!device) return std::nullopt;
  return isHeadphoneOutput(hardware_, *device);
}

}  // namespace quendix
