#pragma once

#include <optional>
#include <string>

#include "foundation/Error.h"
#include "platform/login_item/LoginItem.h"

namespace quendix {

// A desktop in memory; `failure` makes the next changes throw with that text.
class FakeLoginItem final : public LoginItem {
 public:
  bool enabled = false;
  std::optional<std::string> failure;

  bool isEnabled() const override { return enabled; }
  void setEnabled(bool value) override {
    if (failure) throw Error(*failure);
    enabled = value;
  }
  std::string_view mechanism() const override { return "the fake"; }
};

}  // namespace quendix
