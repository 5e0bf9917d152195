#pragma once

#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/AudioPropertyRead.h"

namespace quendix {

// One connection to the PulseAudio server: a threaded main loop and its
// context, shared by the hardware view and the input units.
//
// PulseAudio runs every callback on its own main-loop thread with the loop's
// lock held; calls into the server take the same lock (`Lock`) and wait for
// their answer with `await`. Nothing may wait on the loop from its own thread,
// so `await` and every public call here are for other threads only.
//
// Server failures become statuses -(1000 + PulseAudio's error code), so they
// never meet the interface's own codes.
class PulseAudioConnection {
 public:
  // Called on the loop thread, lock held, for each subscribed event (sources,
  // sinks, server) and once with `contextFailed` when the connection is lost.
  using EventHandler = std::function<void(pa_subscription_event_type_t type, std::uint32_t index,
                                          bool contextFailed)>;

  // Connects without spawning a server. kUnavailable without a server.
  static AudioPropertyRead<std::shared_ptr<PulseAudioConnection>> connect(
      const std::string& applicationName);
  ~PulseAudioConnection();
  PulseAudioConnection(const PulseAudioConnection&) = delete;
  PulseAudioConnection& operator=(const PulseAudioConnection&) = delete;

  // Holds the loop's lock.
  class Lock {
   public:
    explicit Lock(PulseAudioConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* mainloop_;
  };

  pa_context* context() const { return context_; }
  pa_threaded_mainloop* mainloop() const { return mainloop_; }
  // Lock held.
  bool isReady() const;
  AudioStatus lastError() const;
  // Waits (lock held) until `op` has finished; false when it could not start
  // or was cancelled. Takes over `op`.
  bool await(pa_operation* op);
  // Wakes `await` and other waiters; for callbacks on the loop thread.
  void signal();
  void wait();
  // True on the loop's own thread.
  bool onLoopThread() const;

  // Record streams (lock held). Connects `stream` to `source` and waits until
  // it is ready; on failure `stream` is released and null, and the server's
  // status comes back.
  AudioStatus connectRecordStream(pa_stream*& stream, const char* source,
                                  const pa_buffer_attr& attributes, pa_stream_flags_t flags);
  // Drops the stream's callbacks, disconnects it and leaves `stream` null.
  static void releaseRecordStream(pa_stream*& stream);

  // Subscribes to source, sink and server events; an empty handler stops the
  // calls (the subscription stays).
  void setEventHandler(EventHandler handler);

  static AudioStatus statusFor(int paError) { return -(1000 + paError); }

 private:
  PulseAudioConnection() = default;
  static void contextStateChanged(pa_context* context, void* self);
  static void subscriptionEvent(pa_context* context, pa_subscription_event_type_t type,
                                std::uint32_t index, void* self);

  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  EventHandler handler_;          // loop thread (set under the lock)
  bool reportedFailure_ = false;  // loop thread
};

}  // namespace quendix
