#include "setup/SetupRows.h"

namespace quendix::setup {

design::HUDButtonStyle setupStepButtonStyle(bool prominent) {
  using Kind = design::HUDButtonStyle::Kind;
  return design::hudButtonStyle(prominent ? Kind::primary : Kind::outline);
}

}  // namespace quendix::setup
