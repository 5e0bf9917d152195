#pragma once

#include <memory>

#include "design/DesktopLook.h"
#include "platform/appearance/fake/FakeAppearance.h"

namespace quendix::test {

// The look every widget test program's shared design objects follow: a
// light scheme, no extra contrast, motion on. A case that changes them sets
// them back; a program that installs its own look before any read replaces
// these.
inline const std::shared_ptr<FakeAppearanceSource>& fakeDesktopAppearance() {
  static const auto appearance = std::make_shared<FakeAppearanceSource>();
  return appearance;
}

inline const std::shared_ptr<FakeDisplayOptions>& fakeDesktopDisplayOptions() {
  static const auto options = std::make_shared<FakeDisplayOptions>();
  return options;
}

inline void installFakeDesktopLook() {
  design::DesktopLook::install(fakeDesktopAppearance(), fakeDesktopDisplayOptions());
}

}  // namespace quendix::test
