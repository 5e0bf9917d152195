#pragma once

#include <functional>
#include <memory>

#include "foundation/Subscription.h"

namespace quendix {

// Whether the desktop asks for light or dark windows.
enum class ColorScheme { light, dark };

// The desktop's colour-scheme preference. With no desktop service to ask,
// the scheme is light.
//
// Thread safety: `colorScheme` may be called from any thread. Change handlers
// run on a thread of the source (not the main thread), after the new value is
// readable; a handler that touches main-thread state hops there itself.
class AppearanceSource {
 public:
  virtual ~AppearanceSource() = default;

  virtual ColorScheme colorScheme() const = 0;
  // Called after each change of the scheme.
  [[nodiscard]] virtual Subscription onChange(std::function<void()> handler) = 0;
};

// The accessibility display options the design system follows. Missing
// settings count as off.
//
// Thread safety as for AppearanceSource.
class DisplayOptions {
 public:
  virtual ~DisplayOptions() = default;

  virtual bool increaseContrast() const = 0;
  virtual bool reduceMotion() const = 0;
  // Called after a change of any display option, also of one that leaves
  // both values above as they were; listeners compare for themselves.
  [[nodiscard]] virtual Subscription onChange(std::function<void()> handler) = 0;
};

}  // namespace quendix
