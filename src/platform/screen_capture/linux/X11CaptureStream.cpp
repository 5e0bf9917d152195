#include "platform/screen_capture/linux/X11CaptureStream.h"

#include <algorithm>
#include <cmath>

#include "foundation/ThreadName.h"
#include "platform/media/PixelBufferPool.h"
#include "platform/screen_capture/FrameStatus.h"
#include "platform/screen_capture/StallBudget.h"
#include "platform/screen_capture/TickGrid.h"
#include "platform/screen_capture/linux/CaptureErrors.h"
#include "platform/screen_capture/linux/FrameConverter.h"
#include "platform/screen_capture/linux/X11Grabber.h"

namespace quendix::x11 {
namespace {

// An idle sample at most every tenth of a second: it vouches that the
// screen still shows the last picture up to its time, which is how far a
// writer may repeat that picture; a stalled capture sends none. Often enough
// for repeats to keep a file within its fragment interval of the present,
// without waking the consumer's queue at the frame rate.
constexpr auto kIdleReportInterval = std::chrono::milliseconds(100);
// The fastest the stream ticks, whatever the configuration asks: below this
// the event round trip alone would keep a core busy.
constexpr auto kMinimumTick = std::chrono::milliseconds(4);

}  // namespace

// What a companion's slots need; only the parent's capture thread touches it.
struct X11CaptureStream::CompanionFeed {
  std::optional<TickGrid> grid;  // from its first slot
  Clock::TimePoint nextDue;
  std::unique_ptr<FrameConverter> converter;
  std::optional<StallBudget> budget;  // as the grabber's own pool has
  std::unique_ptr<PixelBufferPool> pool;
  std::int64_t lastPictureSlot = 0;
  std::uint64_t serial = 0;  // of the parent's picture it showed last
  int pointerX = -1, pointerY = -1;
  bool first = true;
  bool changed = false;  // since its last picture
  Clock::TimePoint lastSample;
  Clock::TimePoint lastPicture;
  std::int64_t missed = 0;
};

// MARK: - Stream

X11CaptureStream::X11CaptureStream(std::optional<std::string> displayName, ContentFilter filter,
                                   StreamConfiguration configuration,
                                   std::weak_ptr<CaptureStreamDelegate> delegate,
                                   std::shared_ptr<SystemAudioSource> audioSource)
    : displayName_(std::move(displayName)),
      filter_(std::move(filter)),
      configuration_(std::move(configuration)),
      delegate_(std::move(delegate)),
      audioSource_(std::move(audioSource)),
      control_(std::make_shared<DispatchQueue>("com.quendix.screenCapture.control")) {}

X11CaptureStream::~X11CaptureStream() {
  // The capture thread holds the stream only while it delivers; once the
  // last owner is gone it stops at its next tick and frees its X resources.
  if (task_) task_->cancel();
}

long X11CaptureStream::undeliveredFrameCount() const {
  std::lock_guard lock(mutex_);
  return statistics_.skippedNoBuffer + statistics_.stalledSlots;
}

X11CaptureStream::Statistics X11CaptureStream::statistics() const {
  std::lock_guard lock(mutex_);
  return statistics_;
}

void X11CaptureStream::addStreamOutput(std::shared_ptr<CaptureStreamOutput> output,
                                       StreamOutputType type,
                                       std::shared_ptr<DispatchQueue> sampleHandlerQueue) {
  std::lock_guard lock(mutex_);
  if (state_ == State::stopped) {
    throw captureError(kNotRunning, "The stream has stopped; outputs can no longer be added.");
  }
  for (const auto& r : outputs_) {
    if (r.output == output && r.type == type) {
      throw captureError(kNotRunning, "This output is already added to the stream.");
    }
  }
  outputs_.push_back({std::move(output), type, std::move(sampleHandlerQueue)});
}

void X11CaptureStream::removeStreamOutput(const std::shared_ptr<CaptureStreamOutput>& output,
                                          StreamOutputType type) {
  std::lock_guard lock(mutex_);
  std::erase_if(outputs_,
                [&](const Registration& r) { return r.output == output && r.type == type; });
}

void X11CaptureStream::deliver(const SampleBuffer& sample, StreamOutputType type) {
  std::vector<Registration> targets;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::running) return;
    for (const auto& r : outputs_) {
      if (r.type == type) targets.push_back(r);
    }
  }
  std::weak_ptr<X11CaptureStream> weak = shared_from_this();
  for (auto& r : targets) {
    r.queue->async([weak, output = r.output, sample, type] {
      auto self = weak.lock();
      if (!self) return;
      std::shared_lock handOver(self->handOver_);
      {
        std::lock_guard lock(self->mutex_);
        if (self->state_ != State::running) return;
      }
      output->stream(*self, sample, type);
    });
  }
}

void X11CaptureStream::stopBySystem(const MediaError& error) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::running) return;
    state_ = State::stopped;
  }
  stopCompanions(error);
  auto self = shared_from_this();
  control_->async([self, error] {
    { std::unique_lock handOver(self->handOver_); }
    if (auto d = self->delegate_.lock()) d->streamDidStopWithError(*self, error);
  });
}

void X11CaptureStream::startCapture(Completion completion) {
  std::lock_guard lock(mutex_);
  if (feed_) {
    // A companion runs from now on, delivering from its parent's next grab.
    bool parentStopped = true;
    if (auto parent = parent_.lock()) {
      std::lock_guard parentLock(parent->mutex_);
      parentStopped = parent->state_ == State::stopped;
      if (!parentStopped && state_ == State::idle) parent->companions_.push_back(weak_from_this());
    }
    if (state_ != State::idle || parentStopped) {
      control_->async([completion = std::move(completion)] {
        completion(captureError(kNotRunning, "The stream it is made from has stopped.",
                                "Make a new stream for each capture."));
      });
      return;
    }
    state_ = State::running;
    control_->async([completion = std::move(completion)] { completion(std::nullopt); });
    return;
  }
  if (state_ != State::idle) {
    control_->async([completion = std::move(completion)] {
      completion(captureError(kNotRunning, "The stream was already started.",
                              "Make a new stream for each capture."));
    });
    return;
  }
  state_ = State::starting;
  std::weak_ptr<X11CaptureStream> weak = shared_from_this();
  task_ =
      Task<>::detached([weak, completion = std::move(completion)](std::stop_token stop) mutable {
        run(weak, std::move(stop), std::move(completion));
      });
}

void X11CaptureStream::run(std::weak_ptr<X11CaptureStream> weak, std::stop_token stop,
                           Completion startCompletion) {
  nameCurrentThread("com.quendix.screenCapture.grabber");
  std::optional<std::string> displayName;
  std::optional<ContentFilter> filter;
  StreamConfiguration config;
  std::shared_ptr<DispatchQueue> control;
  std::shared_ptr<SystemAudioSource> audio;
  {
    auto self = weak.lock();
    if (!self) return;
    displayName = self->displayName_;
    filter = self->filter_;
    config = self->configuration_;
    control = self->control_;
    audio = config.capturesAudio ? self->audioSource_ : nullptr;
  }
  auto failStart = [&](MediaError error) {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->mutex_);
      self->state_ = State::stopped;
    }
    control->async([c = std::move(startCompletion), error] { c(error); });
  };

  std::unique_ptr<X11Grabber> grabber;
  try {
    grabber = std::make_unique<X11Grabber>(displayName, *filter, config);
  } catch (const MediaError& e) {
    failStart(e);
    return;
  }
  try {
    grabber->warmUp();
    if (auto self = weak.lock()) self->warmUpCompanions(*grabber);
  } catch (const MediaError& e) {
    failStart(e);
    return;
  }
  if (audio) {
    try {
      audio->start(config.sampleRate, config.channelCount, [weak](const SampleBuffer& sample) {
        if (auto self = weak.lock()) self->deliver(sample, StreamOutputType::audio);
      });
    } catch (const MediaError& e) {
      failStart(e);
      return;
    }
  }
  {
    auto self = weak.lock();
    bool started = false;
    if (self) {
      std::lock_guard lock(self->mutex_);
      if (self->state_ == State::starting) {
        self->state_ = State::running;
        started = true;
      }
    }
    if (!started) {
      if (audio) audio->stop();
      control->async([c = std::move(startCompletion)] {
        c(captureError(kNotRunning, "The capture was stopped before it started."));
      });
      return;
    }
  }
  control->async([c = std::move(startCompletion)] { c(std::nullopt); });

  Clock& clock = Clock::current();
  MediaTime interval =
      config.minimumFrameInterval.isValid() && config.minimumFrameInterval.value() > 0
          ? config.minimumFrameInterval
          : MediaTime::make(1, 60);
  if (interval.seconds() < std::chrono::duration<double>(kMinimumTick).count()) {
    interval = MediaTime::make(kMinimumTick.count(), 1000);
  }
  const TickGrid grid(clock.now(), interval);
  const Clock::Duration slot = grid.time(1) - grid.time(0);
  std::int64_t tick = 0;
  Clock::TimePoint lastSample = grid.start() - kIdleReportInterval;
  bool pending = true;  // the first tick always grabs
  // Slots passed without a picture while the content had changed; told to
  // the consumers with the next sample.
  std::int64_t missed = 0;
  std::int64_t lastPictureTick = 0;
  while (!stop.stop_requested()) {
    auto self = weak.lock();
    if (!self) break;
    // A late wake-up stamps the latest grid point that has passed, so
    // intervals stay whole ticks instead of bunching up after a delay.
    const std::int64_t scheduled = tick;
    tick = grid.tickFor(tick, clock.now());
    const Clock::TimePoint tickTime = grid.time(tick);
    Statistics delta;
    delta.ticks = 1;
    auto deliverScreen = [&](SampleBuffer sample) {
      self->deliver(sample.withMissedBefore(std::exchange(missed, 0)), StreamOutputType::screen);
    };
    try {
      const Clock::TimePoint lookedAt = clock.now();
      const bool changed = grabber->poll();
      // A change seen after a late wake-up may have been drawn at any of
      // the slots slept through: each of them counts as a missed frame.
      if ((changed || pending) && tick > scheduled) {
        missed += tick - scheduled;
        delta.stalledSlots = tick - scheduled;
      }
      // A refresh takes a whole picture at the first slot from its call on,
      // so that the picture stands after it.
      const std::int64_t refreshAsked = self->refreshAskedAt_.load();
      const bool refreshing =
          refreshAsked != kNoRefresh && tickTime.time_since_epoch().count() >= refreshAsked;
      const auto refreshed = [&] {
        std::int64_t expected = refreshAsked;  // a later call waits for a later picture
        if (refreshing) self->refreshAskedAt_.compare_exchange_strong(expected, kNoRefresh);
      };
      pending = changed || pending || refreshing;
      Clock::TimePoint now = tickTime;
      const bool heldBack = pending && !grabber->stallBudget().admits(grabber->pool().inUse(),
                                                                      tick - lastPictureTick);
      if (heldBack) {
        // The consumer is behind: the change waits for a later slot's
        // picture, which shows it.
        delta.heldBackSlots = 1;
        ++missed;
      } else if (pending) {
        std::shared_ptr<PixelBuffer> buffer = grabber->pool().acquire();
        if (!buffer) {
          delta.skippedNoBuffer = 1;  // every picture is held downstream; try again next tick
          ++missed;
        } else {
          // A picture stands at the latest slot before the server took it
          // (its own time as it did), which on a busy server is long after
          // it was asked. Of a grab of the changed parts only, the rest
          // comes from the last picture and stands for when the changes
          // were read: parts taken much later would show what came long
          // after the time the rest stands for, so the grab is then whole.
          // The slots spent getting there are missed.
          const bool partsFresh = !refreshing && clock.now() - lookedAt <= slot;
          X11Grabber::Outcome outcome = grabber->grab(buffer, partsFresh);
          if (outcome == X11Grabber::Outcome::picture && grabber->lastGrabWasPartial() &&
              grabber->lastPictureTime() - lookedAt > slot) {
            outcome = grabber->grab(buffer, false);
          }
          const Clock::TimePoint seen = grabber->lastPictureTime();
          if (const std::int64_t seenTick = grid.tickFor(tick, seen); seenTick > tick) {
            if (outcome == X11Grabber::Outcome::picture) {
              missed += seenTick - tick;
              delta.stalledSlots += seenTick - tick;
            }
            tick = seenTick;
            now = grid.time(tick);
          }
          MediaTime pts = MediaTime::fromHostTime(now);
          switch (outcome) {
            case X11Grabber::Outcome::picture:
              refreshed();
              deliverScreen(SampleBuffer::video(std::move(buffer), pts)
                                .withFrameStatus(static_cast<std::int64_t>(FrameStatus::complete)));
              delta.completeFrames = 1;
              delta.partialFrames = grabber->lastGrabWasPartial() ? 1 : 0;
              lastSample = now;
              lastPictureTick = tick;
              pending = false;
              break;
            case X11Grabber::Outcome::suspended:
              refreshed();  // nothing of it is shown
              if (now - lastSample >= kIdleReportInterval) {
                deliverScreen(SampleBuffer::statusOnly(pts).withFrameStatus(
                    static_cast<std::int64_t>(FrameStatus::suspended)));
                lastSample = now;
              }
              pending = false;
              break;
            case X11Grabber::Outcome::failed:
              ++missed;
              break;  // grabbed nothing; the next tick tries again
          }
        }
      } else if (now - lastSample >= kIdleReportInterval) {
        deliverScreen(SampleBuffer::statusOnly(MediaTime::fromHostTime(now))
                          .withFrameStatus(static_cast<std::int64_t>(FrameStatus::idle)));
        delta.idleSamples = 1;
        lastSample = now;
      }
      self->serveCompanions(*grabber, now, pending);
    } catch (const MediaError& e) {
      self->stopBySystem(e);
      break;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->statistics_.ticks += delta.ticks;
      self->statistics_.completeFrames += delta.completeFrames;
      self->statistics_.partialFrames += delta.partialFrames;
      self->statistics_.idleSamples += delta.idleSamples;
      self->statistics_.skippedNoBuffer += delta.skippedNoBuffer;
      self->statistics_.stalledSlots += delta.stalledSlots;
      self->statistics_.heldBackSlots += delta.heldBackSlots;
    }
    self.reset();
    ++tick;
    clock.sleepUntil(grid.time(tick), stop);
  }
  if (audio) audio->stop();
}

void X11CaptureStream::refresh() {
  refreshAskedAt_.store(Clock::current().now().time_since_epoch().count());
}

std::shared_ptr<CaptureStream> X11CaptureStream::makeCompanionStream(
    StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::stopped) {
      throw captureError(kNotRunning, "The stream has stopped; nothing can be made from it.");
    }
  }
  configuration.sourceRect = configuration_.sourceRect;
  configuration.pixelFormat = configuration_.pixelFormat;
  configuration.capturesAudio = false;
  auto companion = std::make_shared<X11CaptureStream>(
      displayName_, filter_, std::move(configuration), std::move(delegate), nullptr);
  companion->parent_ = weak_from_this();
  companion->feed_ = std::make_unique<CompanionFeed>();
  return companion;
}

void X11CaptureStream::stopCompanions(const std::optional<MediaError>& error) {
  std::vector<std::weak_ptr<X11CaptureStream>> companions;
  {
    std::lock_guard lock(mutex_);
    companions = std::exchange(companions_, {});
  }
  if (!error) return;
  for (const auto& weak : companions) {
    if (auto companion = weak.lock()) companion->stopBySystem(*error);
  }
}

void X11CaptureStream::serveCompanions(X11Grabber& grabber, Clock::TimePoint tickTime, bool stale) {
  std::vector<std::shared_ptr<X11CaptureStream>> running;
  {
    std::lock_guard lock(mutex_);
    if (companions_.empty()) return;
    std::erase_if(companions_, [&](const std::weak_ptr<X11CaptureStream>& weak) {
      auto companion = weak.lock();
      if (!companion) return true;
      running.push_back(std::move(companion));
      return false;
    });
  }
  for (const auto& companion : running) companion->serveFrom(grabber, tickTime, stale);
}

void X11CaptureStream::prepareFeed(X11Grabber& grabber) {
  CompanionFeed& f = *feed_;
  if (f.converter) return;
  int width = configuration_.width > 0 ? configuration_.width : grabber.regionWidth();
  int height = configuration_.height > 0 ? configuration_.height : grabber.regionHeight();
  if (configuration_.pixelFormat == PixelFormat::nv12VideoRange) {
    width = std::max(2, width - width % 2);
    height = std::max(2, height - height % 2);
  }
  const MediaTime interval = configuration_.minimumFrameInterval.isValid() &&
                                     configuration_.minimumFrameInterval.value() > 0
                                 ? configuration_.minimumFrameInterval
                                 : MediaTime::make(1, 60);
  f.converter = std::make_unique<FrameConverter>(grabber.regionWidth(), grabber.regionHeight(),
                                                 width, height, configuration_.pixelFormat);
  f.budget.emplace(configuration_.queueDepth, interval.seconds(),
                   StallBudget::pictureBytes(configuration_.pixelFormat, width, height));
  f.pool = std::make_unique<PixelBufferPool>(configuration_.pixelFormat, width, height,
                                             f.budget->capacity());
}

void X11CaptureStream::warmUpCompanions(X11Grabber& grabber) {
  std::vector<std::shared_ptr<X11CaptureStream>> running;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : companions_) {
      if (auto companion = weak.lock()) running.push_back(std::move(companion));
    }
  }
  for (const auto& companion : running) {
    companion->prepareFeed(grabber);
    CompanionFeed& f = *companion->feed_;
    if (std::shared_ptr<PixelBuffer> scratch = f.pool->acquire()) {
      grabber.renderInto(*scratch, *f.converter, companion->configuration_.showsCursor);
    }
  }
}

void X11CaptureStream::serveFrom(X11Grabber& grabber, Clock::TimePoint tickTime, bool stale) {
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::running) return;
  }
  CompanionFeed& f = *feed_;
  MediaTime interval = configuration_.minimumFrameInterval.isValid() &&
                               configuration_.minimumFrameInterval.value() > 0
                           ? configuration_.minimumFrameInterval
                           : MediaTime::make(1, 60);
  if (!f.grid) f.grid.emplace(tickTime, interval);
  if (tickTime < f.nextDue) return;
  const std::int64_t slot = f.grid->latestAt(tickTime);
  f.nextDue = f.grid->time(slot + 1);
  if (grabber.pictureSerial() == 0) return;  // nothing grabbed yet
  if (stale) {
    ++f.missed;  // the parent has not grabbed the latest change yet
    return;
  }
  const bool moved = configuration_.showsCursor && grabber.pointerMoved(f.pointerX, f.pointerY);
  f.changed = f.changed || moved || grabber.pictureSerial() != f.serial;
  const std::int64_t refreshAsked = refreshAskedAt_.load();
  const bool refreshing =
      refreshAsked != kNoRefresh && tickTime.time_since_epoch().count() >= refreshAsked;
  const Clock::Duration spacing = f.grid->time(1) - f.grid->time(0);
  Statistics delta;
  if (!f.first && (f.changed || refreshing) && tickTime - f.lastPicture < spacing) {
    // Never two pictures closer than the interval, however late the slot
    // of the last one came: this one waits until an interval after it.
    f.nextDue = f.lastPicture + spacing;
  } else if (f.first || f.changed || refreshing) {
    prepareFeed(grabber);
    std::shared_ptr<PixelBuffer> buffer;
    if (!f.budget->admits(f.pool->inUse(), slot - f.lastPictureSlot)) {
      ++f.missed;
      delta.heldBackSlots = 1;
    } else if (!(buffer = f.pool->acquire())) {
      ++f.missed;
      delta.skippedNoBuffer = 1;
    } else {
      grabber.renderInto(*buffer, *f.converter, configuration_.showsCursor);
      deliver(SampleBuffer::video(std::move(buffer), MediaTime::fromHostTime(tickTime))
                  .withFrameStatus(static_cast<std::int64_t>(FrameStatus::complete))
                  .withMissedBefore(std::exchange(f.missed, 0)),
              StreamOutputType::screen);
      f.first = false;
      f.changed = false;
      f.serial = grabber.pictureSerial();
      f.lastSample = tickTime;
      f.lastPicture = tickTime;
      std::int64_t expected = refreshAsked;  // a later call waits for a later picture
      if (refreshing) refreshAskedAt_.compare_exchange_strong(expected, kNoRefresh);
      f.lastPictureSlot = slot;
      delta.completeFrames = 1;
    }
  } else if (tickTime - f.lastSample >= kIdleReportInterval) {
    deliver(SampleBuffer::statusOnly(MediaTime::fromHostTime(tickTime))
                .withFrameStatus(static_cast<std::int64_t>(FrameStatus::idle))
                .withMissedBefore(std::exchange(f.missed, 0)),
            StreamOutputType::screen);
    f.lastSample = tickTime;
    delta.idleSamples = 1;
  }
  std::lock_guard lock(mutex_);
  ++statistics_.ticks;
  statistics_.completeFrames += delta.completeFrames;
  statistics_.idleSamples += delta.idleSamples;
  statistics_.skippedNoBuffer += delta.skippedNoBuffer;
  statistics_.heldBackSlots += delta.heldBackSlots;
}

void X11CaptureStream::stopCapture(Completion completion) {
  std::optional<Task<>> task;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::running && state_ != State::starting) {
      control_->async([completion = std::move(completion)] {
        completion(captureError(kNotRunning, "The stream is not running."));
      });
      return;
    }
    state_ = State::stopped;
    task = task_;
  }
  control_->async([self = shared_from_this(), task, completion = std::move(completion)] {
    if (task) {
      task->cancel();
      // Its failures have reached the delegate already; only its end matters.
      task->wait();
    }
    { std::unique_lock handOver(self->handOver_); }
    completion(std::nullopt);
  });
}

}  // namespace quendix::x11
