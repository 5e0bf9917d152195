#include "platform/power/PowerAssertions.h"

namespace quendix {

std::string_view kindName(PowerAssertions::Kind kind) {
  switch (kind) {
    case PowerAssertions::Kind::preventUserIdleSystemSleep:
      return "PreventUserIdleSystemSleep";
    case PowerAssertions::Kind::preventUserIdleDisplaySleep:
      return "PreventUserIdleDisplaySleep";
  }
  return "PreventUserIdleSystemSleep";
}

}  // namespace quendix
