#pragma once

#include <cstdlib>
#include <memory>

namespace quendix::x11 {

// A reply or event of XCB, freed with free().
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

}  // namespace quendix::x11
