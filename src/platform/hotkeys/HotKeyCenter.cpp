#include "platform/hotkeys/HotKeyCenter.h"

namespace quendix {

std::string_view rawValue(HotKeyStatus status) {
  switch (status) {
    case HotKeyStatus::ok:
      return "ok";
    case HotKeyStatus::taken:
      return "taken";
    case HotKeyStatus::unknownKey:
      return "unknownKey";
    case HotKeyStatus::unavailable:
      return "unavailable";
  }
  return "unknown";
}

}  // namespace quendix
