#pragma once

#include <functional>

#include "api/APIResult.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Error.h"
#include "foundation/Task.h"

namespace quendix {

// Runs one completion-style service call from a task and waits for its
// answer: returns the value, or throws the APIError. The answer arrives on
// the main queue, so the waiting thread must not be the main thread (that
// would never return); such a call throws instead.
template <typename T>
T awaitServiceCall(const std::function<void(std::function<void(APIResult<T>)>)>& start) {
  if (DispatchQueue::main().isCurrent()) {
    throw Error("A service call was awaited on the main thread; await it from a task.");
  }
  Continuation<std::shared_ptr<APIResult<T>>> done;
  start([done](APIResult<T> result) {
    done.resume(std::make_shared<APIResult<T>>(std::move(result)));
  });
  std::shared_ptr<APIResult<T>> result = done.await();
  if (!*result) throw result->error();
  return std::move(*result).value();
}

}  // namespace quendix
