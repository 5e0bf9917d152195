#include "platform/hotkeys/fake/FakeHotKeyCenter.h"

#include "foundation/DispatchQueue.h"

namespace quendix {

HotKeyStatus FakeHotKeyCenter::registerHotKey(std::uint32_t id, std::uint16_t keyCode,
                                              std::uint32_t modifiers) {
  ++registrations;
  if (!available) return HotKeyStatus::unavailable;
  if (takenByOthers.contains({keyCode, modifiers})) return HotKeyStatus::taken;
  registered_[id] = {keyCode, modifiers};
  return HotKeyStatus::ok;
}

HotKeyStatus FakeHotKeyCenter::tryHotKey(std::uint16_t keyCode, std::uint32_t modifiers) {
  if (!available) return HotKeyStatus::unavailable;
  for (const auto& [id, combination] : registered_) {
    if (combination == Combination{keyCode, modifiers}) return HotKeyStatus::ok;
  }
  ++trials;
  return takenByOthers.contains({keyCode, modifiers}) ? HotKeyStatus::taken : HotKeyStatus::ok;
}

bool FakeHotKeyCenter::press(std::uint16_t keyCode, std::uint32_t modifiers) {
  for (const auto& [id, combination] : registered_) {
    if (combination == Combination{keyCode, modifiers}) {
      deliver(id);
      return true;
    }
  }
  return false;
}

void FakeHotKeyCenter::deliver(std::uint32_t id) {
  DispatchQueue::main().async([this, id] {
    if (handler_) handler_(id);
  });
}

}  // namespace quendix
