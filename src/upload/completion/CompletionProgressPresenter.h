#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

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
// handler is called outside the state lock, on the reporting thread, and
// its calls are serialised in the order the values were taken, so even
// reports racing in from several upload threads reach it in a rising order.
// The handler must not report to the same presenter. Thread-safe.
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
  std::mutex deliveryMutex_;  // one handler call at a time, in value order
  mutable std::mutex lock_;   // guards lastProgress_ only
  double lastProgress_ = 0;
};

}  // namespace quendix
