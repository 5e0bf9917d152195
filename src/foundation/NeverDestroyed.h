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
//
// A constant at namespace scope reads as the object wherever a `const T&`
// is taken, so its uses spell only its name:
//
//   const NeverDestroyed<std::string> kKey("key");
//   defaults.boolForKey(kKey);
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
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  operator const T&() const { return *get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace quendix
