#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace quendix {

// The progress of one completion run as the upload card shows it: a
// fraction that never goes back and a friendly text chosen from the step's
// own text.
//
//   CompletionProgressPresenter presenter(handler);
//   presenter.report(0.05, "Reading recording metadata...");
//   // handler(0.05, "Understanding your recording flow...")
//
// Every report is raised to the highest fraction reported before it. The
// handler's calls are serialised in the order the values were taken, so
// even reports racing in from several upload threads reach it in a rising
// order. No lock is held while it runs: a report that comes in during a
// call is queued and handed over by the thread already delivering, on that
// thread, and the reporter returns at once. So a handler may wait for
// another thread (the main thread) that reports meanwhile. Thread-safe.
class CompletionProgressPresenter {
 public:
  using Handler = std::function<void(double fraction, const std::string& message)>;

  explicit CompletionProgressPresenter(Handler handler = {});

  void report(double fraction, std::string_view message);
  // The highest fraction reported so far; 0 at first.
  double lastProgress() const;

  // The text shown for a step's raw text: the first rule whose word the
  // lower-cased text contains ("metadata", "event", "timeline" ->
  // understanding; "companion", "uploaded" -> syncing metadata; "uploading
  // recording", "main video" -> syncing the recording; "final" -> final
  // touches; "ready", "opening" -> the raw text itself), else a generic one.
  static std::string displayMessage(std::string_view raw);

 private:
  const Handler handler_;
  mutable std::mutex lock_;  // guards the three below
  double lastProgress_ = 0;
  // Reports taken but not yet handed to the handler, in value order.
  std::deque<std::pair<double, std::string>> undelivered_;
  // A thread is calling the handler; it drains `undelivered_` before it
  // lets go.
  bool delivering_ = false;
};

}  // namespace quendix
