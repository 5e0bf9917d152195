#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Task.h"
#include "platform/screen_capture/CaptureStream.h"
#include "platform/screen_capture/SystemAudioSource.h"

namespace quendix::x11 {

class X11Grabber;

// A capture stream on an X server, with a connection of its own.
//
// The capture runs on a task thread of the stream ("the capture thread"):
// every minimum frame interval it reads the server's events and, when the
// Damage extension reported a change inside the captured area (or the
// pointer moved, when it is drawn), grabs the area through MIT-SHM,
// converts it into a picture of the stream's pool and hands a complete
// sample to the screen outputs; when nothing changed it grabs nothing and
// hands out at most one idle sample a tenth of a second, which vouches that
// the last picture still stands. While the consumer holds more pictures
// than the configured depth, pictures come at the growing intervals of the
// stall budget (StallBudget), so that half a second of stall is held within
// a bound in bytes. Slots that end without the picture of a change (a late
// wake-up, a consumer behind, no free picture, a failed grab) are counted
// on the next sample (`missedBefore`). That is the variable frame
// rate: a still screen costs one round trip per tick and no copy. Display,
// area and window captures grab only the damaged rectangles (SHM sub-images
// of the root or of the windows' pixmaps) and convert them into a copy of
// the previous picture, so a small change costs little; many or large
// changes, moved windows and left-out windows take a whole grab. Frame times lie on the
// tick grid (see TickGrid).
//
// Filters: a display capture grabs the root window; windows to leave out are
// painted over with what lies beneath them, taken from the windows' own
// pixmaps (Composite, automatic redirection of the root's children), over
// the desktop background or black. A window capture grabs the windows' own
// pixmaps into a black picture. A display that disappears (RandR), a
// captured window that is destroyed, or a broken connection stops the
// stream and tells the delegate.
//
// Start and stop completions and the delegate run on the stream's serial
// queue "com.quendix.screenCapture.control".
class X11CaptureStream final : public CaptureStream,
                               public std::enable_shared_from_this<X11CaptureStream> {
 public:
  X11CaptureStream(std::optional<std::string> displayName, ContentFilter filter,
                   StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate,
                   std::shared_ptr<SystemAudioSource> audioSource);
  ~X11CaptureStream() override;

  void addStreamOutput(std::shared_ptr<CaptureStreamOutput> output, StreamOutputType type,
                       std::shared_ptr<DispatchQueue> sampleHandlerQueue) override;
  void removeStreamOutput(const std::shared_ptr<CaptureStreamOutput>& output,
                          StreamOutputType type) override;
  void startCapture(Completion completion) override;
  void stopCapture(Completion completion) override;
  // The next slot from now on grabs the whole area (a companion: converts
  // the last grab), changed or not.
  void refresh() override;
  // The companion shares this stream's capture thread and grabs: each of
  // its slots converts the last grabbed picture (with the pointer, when it
  // shows it) into a picture of its own pool, when the picture or the
  // pointer changed since its last one, but never sooner than its interval
  // after that one; else it vouches with an idle sample.
  std::shared_ptr<CaptureStream> makeCompanionStream(
      StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) override;
  const ContentFilter& contentFilter() const override { return filter_; }
  const StreamConfiguration& configuration() const override { return configuration_; }
  long undeliveredFrameCount() const override;

  // Counters for tests and benchmarks.
  struct Statistics {
    long ticks = 0;            // frame intervals looked at
    long completeFrames = 0;   // pictures handed out
    long partialFrames = 0;    // of which only the damaged parts were grabbed
    long idleSamples = 0;      // idle samples handed out
    long skippedNoBuffer = 0;  // changes not grabbed because every picture was held downstream
    long stalledSlots = 0;     // slots slept through by a late wake-up that then saw a change
    long heldBackSlots = 0;    // changes left to a later picture while the consumer was behind
  };
  Statistics statistics() const;

 private:
  // One life cycle, changed under `mutex_`: samples are delivered only while
  // running.
  enum class State { idle, starting, running, stopped };
  struct Registration {
    std::shared_ptr<CaptureStreamOutput> output;
    StreamOutputType type;
    std::shared_ptr<DispatchQueue> queue;
  };

  static void run(std::weak_ptr<X11CaptureStream> weak, std::stop_token stop,
                  Completion startCompletion);
  // Companions: served on the parent's capture thread at each of its ticks;
  // `stale` when the parent saw a change it has not grabbed yet.
  struct CompanionFeed;
  void serveCompanions(X11Grabber& grabber, Clock::TimePoint tickTime, bool stale);
  void serveFrom(X11Grabber& grabber, Clock::TimePoint tickTime, bool stale);
  // A companion's converter and pictures, made at its first picture; before
  // the capture starts, each running companion makes one picture that is
  // not handed out, for the first's cost (see X11Grabber::warmUp).
  void prepareFeed(X11Grabber& grabber);
  void warmUpCompanions(X11Grabber& grabber);
  void stopCompanions(const std::optional<MediaError>& error);
  void deliver(const SampleBuffer& sample, StreamOutputType type);
  void stopBySystem(const MediaError& error);

  const std::optional<std::string> displayName_;
  const ContentFilter filter_;
  const StreamConfiguration configuration_;
  const std::weak_ptr<CaptureStreamDelegate> delegate_;
  const std::shared_ptr<SystemAudioSource> audioSource_;
  const std::shared_ptr<DispatchQueue> control_;

  mutable std::mutex mutex_;
  State state_ = State::idle;
  // Held shared by each sample hand-over from its check of the state to the
  // output's return, and taken alone before a stop is reported, so that no
  // sample reaches an output after the stop completion or the report.
  std::shared_mutex handOver_;
  std::vector<Registration> outputs_;
  std::optional<Task<>> task_;
  Statistics statistics_;
  // A parent: its companions (guarded by `mutex_`). A companion: its parent,
  // and what its slots need, touched only on the parent's capture thread.
  std::vector<std::weak_ptr<X11CaptureStream>> companions_;
  std::weak_ptr<X11CaptureStream> parent_;
  std::unique_ptr<CompanionFeed> feed_;
  // When refresh() was last called (host clock ticks), until a picture
  // taken from then on is out.
  static constexpr std::int64_t kNoRefresh = INT64_MIN;
  std::atomic<std::int64_t> refreshAskedAt_{kNoRefresh};
};

}  // namespace quendix::x11
