#pragma once

#include <utility>
#include <variant>

#include "api/APIError.h"

namespace quendix {

// The one outcome of a service call: a value of T or an `APIError`.
//
//   service.request<Envelope>(url, ..., [](APIResult<Envelope> result) {
//     if (!result) return show(result.error());
//     use(result.value());
//   });
template <typename T>
class APIResult {
 public:
  static APIResult success(T value) { return APIResult(std::in_place_index<0>, std::move(value)); }
  static APIResult failure(APIError error) {
    return APIResult(std::in_place_index<1>, std::move(error));
  }

  bool isSuccess() const { return storage_.index() == 0; }
  explicit operator bool() const { return isSuccess(); }
  // Precondition: isSuccess().
  const T& value() const& { return std::get<0>(storage_); }
  T&& value() && { return std::get<0>(std::move(storage_)); }
  // Precondition: !isSuccess().
  const APIError& error() const { return std::get<1>(storage_); }

 private:
  template <std::size_t I, typename V>
  APIResult(std::in_place_index_t<I> index, V&& v) : storage_(index, std::forward<V>(v)) {}
  std::variant<T, APIError> storage_;
};

}  // namespace quendix
