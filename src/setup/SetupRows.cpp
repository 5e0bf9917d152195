#include "setup/SetupRows.h"

namespace quendix::setup {

design::HUDButtonStyle setupStepButtonStyle(bool prominent) {
  using Kind = design::HUDButtonStyle::Kind;
  return {prominent ? Kind::primary : Kind::outline,
          28,
          12,
          12,
          8,
          13,
          design::Theme::FontWeight::medium,
          6,
          false,
          0.4};
}

}  // namespace quendix::setup
