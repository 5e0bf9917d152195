#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/media/AudioPcmBuffer.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PixelBuffer.h"

namespace quendix {

// One timed media sample: a video frame (an image buffer) or a block of
// audio, with its presentation, decode and duration times and a few
// attachments. Capture produces them, writers consume them.
//
// A value with shared, immutable payloads: copying is cheap, and the
// retimed copies that the writer path makes share the picture. A
// default-constructed sample is invalid (the state of a buffer that was
// invalidated upstream); writers refuse invalid samples.
class SampleBuffer {
 public:
  enum class MediaType { video, audio };

  SampleBuffer() = default;

  static SampleBuffer video(std::shared_ptr<const PixelBuffer> image, MediaTime presentationTime,
                            MediaTime duration = MediaTime::invalid());
  static SampleBuffer audio(std::shared_ptr<const AudioPcmBuffer> audio,
                            MediaTime presentationTime);
  // A video sample without a picture: how the capture stream reports a tick
  // at which nothing new was drawn (the frame status says why).
  static SampleBuffer statusOnly(MediaTime presentationTime);

  bool isValid() const { return valid_; }
  MediaType mediaType() const { return mediaType_; }
  MediaTime presentationTimeStamp() const { return pts_; }
  // Equal to the presentation time: nothing in the program reorders frames.
  MediaTime decodeTimeStamp() const { return dts_; }
  // Invalid when unknown (a variable-rate frame lasts until the next one).
  MediaTime duration() const { return duration_; }
  const std::shared_ptr<const PixelBuffer>& imageBuffer() const { return image_; }
  const std::shared_ptr<const AudioPcmBuffer>& audioBuffer() const { return audio_; }

  // Attachments. `frameStatus` is the capture stream's status of this frame
  // as its raw number (see FrameStatus of the screen-capture layer); absent
  // when the producer attached none. `notSync` marks a frame that cannot
  // start decoding (the opposite of a sync frame).
  std::optional<std::int64_t> frameStatus() const { return frameStatus_; }
  bool notSync() const { return notSync_; }
  SampleBuffer withFrameStatus(std::optional<std::int64_t> status) const;
  SampleBuffer withNotSync(bool notSync) const;
  // Frame slots the capture passed without a picture although the content
  // changed, since the stream's previous sample: the frames a recording of
  // it lacks before this one.
  std::int64_t missedBefore() const { return missedBefore_; }
  SampleBuffer withMissedBefore(std::int64_t missed) const;

  // A copy with new timing and the same payload and attachments; nothing
  // for an invalid sample or an invalid presentation time.
  std::optional<SampleBuffer> copyWithNewTiming(MediaTime presentationTime,
                                                MediaTime duration) const;

 private:
  bool valid_ = false;
  MediaType mediaType_ = MediaType::video;
  MediaTime pts_;
  MediaTime dts_;
  MediaTime duration_;
  std::shared_ptr<const PixelBuffer> image_;
  std::shared_ptr<const AudioPcmBuffer> audio_;
  std::optional<std::int64_t> frameStatus_;
  bool notSync_ = false;
  std::int64_t missedBefore_ = 0;
};

}  // namespace quendix
