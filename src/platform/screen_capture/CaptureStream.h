#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "foundation/DispatchQueue.h"
#include "platform/media/MediaError.h"
#include "platform/screen_capture/CaptureStreamDelegate.h"
#include "platform/screen_capture/CaptureStreamOutput.h"
#include "platform/screen_capture/ContentFilter.h"
#include "platform/screen_capture/StreamConfiguration.h"

namespace quendix {

// One capture of a display (or of windows on it) with a fixed filter and
// configuration. Made by a ScreenCaptureProvider; starts stopped.
//
//   auto stream = provider.makeStream(filter, config, delegate);
//   stream->addStreamOutput(output, StreamOutputType::screen, sampleQueue);
//   stream->startCapture([](std::optional<MediaError> error) { ... });
//   ...
//   stream->stopCapture([](std::optional<MediaError>) { ... });
//
// The stream holds its outputs strongly and its delegate weakly. Outputs
// receive samples on their queues; the completions of start and stop are
// called exactly once, on a thread of the stream's own (never inline). A
// stream is started at most once; after a stop (asked or not) make a new one.
// Thread-safe.
class CaptureStream {
 public:
  using Completion = std::function<void(std::optional<MediaError>)>;

  virtual ~CaptureStream() = default;

  // Throws MediaError when the output cannot be added (already added for
  // this type, or the stream has stopped).
  virtual void addStreamOutput(std::shared_ptr<CaptureStreamOutput> output, StreamOutputType type,
                               std::shared_ptr<DispatchQueue> sampleHandlerQueue) = 0;
  virtual void removeStreamOutput(const std::shared_ptr<CaptureStreamOutput>& output,
                                  StreamOutputType type) = 0;

  // Begins capturing; `completion` gets nothing once the first grab can be
  // made, or the reason it cannot.
  virtual void startCapture(Completion completion) = 0;
  // Ends capturing; no sample is delivered after `completion` runs.
  virtual void stopCapture(Completion completion) = 0;

  // The next picture is a new one of all of the content, taken no earlier
  // than this call, even when nothing changed since the last: a consumer
  // that left out the pictures of a while (a pause) starts again from what
  // the screen shows now, not from the last picture it kept.
  virtual void refresh() = 0;

  // A stream of this one's content made from this stream's grabs rather
  // than a capture of its own: pictures at its own minimum frame interval,
  // output size, queue depth and pointer (the rest of `configuration` is
  // this stream's), from when both run. It starts at once, before this
  // stream does if need be; when this stream stops by itself, so does the
  // companion, telling its delegate; when this stream is stopped, the
  // companion delivers nothing more. Throws MediaError once this stream has
  // stopped.
  virtual std::shared_ptr<CaptureStream> makeCompanionStream(
      StreamConfiguration configuration, std::weak_ptr<CaptureStreamDelegate> delegate) = 0;

  virtual const ContentFilter& contentFilter() const = 0;
  virtual const StreamConfiguration& configuration() const = 0;

  // Frame slots the stream passed without the picture of a change since it
  // started (every picture still held downstream, a stalled capture); each
  // sample carries the part since the one before (`missedBefore`).
  virtual long undeliveredFrameCount() const { return 0; }
};

}  // namespace quendix
