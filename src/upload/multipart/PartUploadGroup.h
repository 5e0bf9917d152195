#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <vector>

#include "upload/records/UploadedPart.h"

namespace quendix {

// Runs the part tasks of one upload call with a bounded number in flight,
// the way both multipart uploaders do:
//  - tasks start in item order, at most `width` at a time; each time one
//    ends the next item starts, so every item starts exactly once;
//  - each task runs on a task thread of its own with its own stop token;
//  - the first failure (of a task, or of `makeTask` when an item cannot be
//    started) cancels the tasks still running, waits until every one of
//    them has ended, and is then thrown; parts gathered so far are dropped;
//  - a stop requested on `stop` cancels the running tasks and every task
//    started afterwards (cancellation only cuts the waits inside a task).
// Returns the parts in the order the tasks ended.
//
// Runs on the caller's thread, which blocks until the call is over.
class PartUploadGroup {
 public:
  using PartTask = std::function<UploadedPart(std::stop_token)>;

  static std::vector<UploadedPart> run(std::size_t itemCount, std::size_t width,
                                       const std::function<PartTask(std::size_t item)>& makeTask,
                                       std::stop_token stop = {});
};

}  // namespace quendix
