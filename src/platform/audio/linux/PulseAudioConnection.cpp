#include "platform/audio/linux/PulseAudioConnection.h"

#include <utility>

#include "platform/pulse/PulseLoop.h"

namespace quendix {

AudioPropertyRead<std::shared_ptr<PulseAudioConnection>> PulseAudioConnection::connect(
    const std::string& applicationName) {
  std::shared_ptr<PulseAudioConnection> connection(new PulseAudioConnection());
  connection->mainloop_ = pa_threaded_mainloop_new();
  if (!connection->mainloop_) return {audio_status::kUnavailable, nullptr};
  connection->context_ =
      pa_context_new(pa_threaded_mainloop_get_api(connection->mainloop_), applicationName.c_str());
  if (!connection->context_) return {audio_status::kUnavailable, nullptr};
  pa_context_set_state_callback(connection->context_, contextStateChanged, connection.get());
  if (pa_threaded_mainloop_start(connection->mainloop_) < 0) {
    return {audio_status::kUnavailable, nullptr};
  }
  Lock lock(*connection);
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return {audio_status::kUnavailable, nullptr};
  }
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(connection->context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return {audio_status::kUnavailable, nullptr};
    connection->wait();
  }
  return {audio_status::kNoError, std::move(connection)};
}

PulseAudioConnection::~PulseAudioConnection() {
  if (mainloop_) pa_threaded_mainloop_stop(mainloop_);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (mainloop_) pa_threaded_mainloop_free(mainloop_);
}

PulseAudioConnection::Lock::Lock(PulseAudioConnection& connection)
    : mainloop_(connection.mainloop_) {
  pa_threaded_mainloop_lock(mainloop_);
}

PulseAudioConnection::Lock::~Lock() {
  pa_threaded_mainloop_unlock(mainloop_);
}

bool PulseAudioConnection::isReady() const {
  return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

AudioStatus PulseAudioConnection::lastError() const {
  return statusFor(pa_context_errno(context_));
}

bool PulseAudioConnection::await(pa_operation* op) {
  return pulse::await(mainloop_, op);
}

void PulseAudioConnection::signal() {
  pa_threaded_mainloop_signal(mainloop_, 0);
}

void PulseAudioConnection::wait() {
  pa_threaded_mainloop_wait(mainloop_);
}

AudioStatus PulseAudioConnection::connectRecordStream(pa_stream*& stream, const char* source,
                                                      const pa_buffer_attr& attributes,
                                                      pa_stream_flags_t flags) {
  if (pa_stream_connect_record(stream, source, &attributes, flags) < 0) {
    const AudioStatus status = lastError();
    pa_stream_unref(stream);
    stream = nullptr;
    return status;
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) return audio_status::kNoError;
    if (!PA_STREAM_IS_GOOD(state)) {
      const AudioStatus status = lastError();
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_set_read_callback(stream, nullptr, nullptr);
      pa_stream_unref(stream);
      stream = nullptr;
      return status;
    }
    wait();
  }
}

void PulseAudioConnection::releaseRecordStream(pa_stream*& stream) {
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
  stream = nullptr;
}

bool PulseAudioConnection::onLoopThread() const {
  return pa_threaded_mainloop_in_thread(mainloop_) != 0;
}

void PulseAudioConnection::setEventHandler(EventHandler handler) {
  Lock lock(*this);
  handler_ = std::move(handler);
  if (!handler_) return;
  pa_context_set_subscribe_callback(context_, subscriptionEvent, this);
  const auto mask = static_cast<pa_subscription_mask_t>(
      PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
  await(pa_context_subscribe(
      context_, mask,
      [](pa_context*, int, void* self) { static_cast<PulseAudioConnection*>(self)->signal(); },
      this));
}

void PulseAudioConnection::contextStateChanged(pa_context* context, void* self) {
  auto* connection = static_cast<PulseAudioConnection*>(self);
  const pa_context_state_t state = pa_context_get_state(context);
  if (!PA_CONTEXT_IS_GOOD(state) && connection->handler_ && !connection->reportedFailure_) {
    connection->reportedFailure_ = true;
    connection->handler_(pa_subscription_event_type_t{}, PA_INVALID_INDEX, true);
  }
  connection->signal();
}

void PulseAudioConnection::subscriptionEvent(pa_context*, pa_subscription_event_type_t type,
                                             std::uint32_t index, void* self) {
  auto* connection = static_cast<PulseAudioConnection*>(self);
  if (connection->handler_) connection->handler_(type, index, false);
}

}  // namespace quendix
