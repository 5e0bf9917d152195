#include "design/panels/widgets/PanelEnvironment.h"

#include <stdexcept>

namespace quendix::design {
namespace {

template <typename T>
std::shared_ptr<T> required(std::shared_ptr<T> facility) {
  if (!facility) throw std::invalid_argument("the panels' environment lacks a facility");
  return facility;
}

}  // namespace

PanelEnvironment::PanelEnvironment(std::shared_ptr<AppearanceSource> appearance,
                                   std::shared_ptr<DisplayOptions> displayOptions)
    : appearance_(required(std::move(appearance))),
      displayOptions_(required(std::move(displayOptions))),
      contrast_(displayOptions_),
      theme_(appearance_, contrast_),
      support_(displayOptions_) {}

}  // namespace quendix::design
