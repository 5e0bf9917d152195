#pragma once

#include <concepts>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace quendix {

// A port that a record cannot be made without. It has no default, so a
// designated initialiser that leaves it out does not compile, and neither
// does `{}`; an empty callable handed to it (a null function, nullptr)
// throws where the record is made.
//
//   struct Ports {
//     Required<std::function<void()>> hideLauncher;
//   };
//   Ports ports{.hideLauncher = [] { ... }};
template <typename F>
class Required {
 public:
  template <typename G>
    requires(!std::same_as<std::remove_cvref_t<G>, Required> && std::constructible_from<F, G>)
  Required(G&& port)  // NOLINT(google-explicit-constructor): made by initialisers
      : port_(std::forward<G>(port)) {
    if (!port_) throw std::invalid_argument("a required port was given empty");
  }

  template <typename... Args>
  decltype(auto) operator()(Args&&... args) const {
    return port_(std::forward<Args>(args)...);
  }
  const F& get() const { return port_; }
  // Always true: kept for the checks written for optional ports.
  explicit operator bool() const { return static_cast<bool>(port_); }

 private:
  F port_;
};

}  // namespace quendix
