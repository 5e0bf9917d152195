#pragma once

#include <new>
#include <utility>

namespace quendix {

// A process-wide object built in place on first use and deliberately never
// destroyed: threads still running at exit, and other objects' destructors,
// may reach it after static destruction has begun. For function-local
// statics:
//
//   static NeverDestroyed<Registry> registry(arguments...);
//   return *registry;
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
  }
  // Leaves the object alone on purpose.
  ~NeverDestroyed() = default;
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  T& operator*() { return *get(); }
  T* operator->() { return get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace quendix
