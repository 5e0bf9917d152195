#include "platform/media/SampleBuffer.h"

namespace quendix {

SampleBuffer SampleBuffer::video(std::shared_ptr<const PixelBuffer> image,
                                 MediaTime presentationTime, MediaTime duration) {
  SampleBuffer s;
  s.valid_ = presentationTime.isValid();
  s.mediaType_ = MediaType::video;
  s.pts_ = presentationTime;
  s.dts_ = presentationTime;
  s.duration_ = duration;
  s.image_ = std::move(image);
  return s;
}

SampleBuffer SampleBuffer::audio(std::shared_ptr<const AudioPcmBuffer> audio,
                                 MediaTime presentationTime) {
  SampleBuffer s;
  s.valid_ = presentationTime.isValid() && audio != nullptr;
  s.mediaType_ = MediaType::audio;
  s.pts_ = presentationTime;
  s.dts_ = presentationTime;
  if (audio && audio->sampleRate > 0) {
    s.duration_ = MediaTime::make(audio->frameCount(), audio->sampleRate);
  }
  s.audio_ = std::move(audio);
  return s;
}

SampleBuffer SampleBuffer::statusOnly(MediaTime presentationTime) {
  return video(nullptr, presentationTime);
}

SampleBuffer SampleBuffer::withFrameStatus(std::optional<std::int64_t> status) const {
  SampleBuffer s = *this;
  s.frameStatus_ = status;
  return s;
}

SampleBuffer SampleBuffer::withNotSync(bool notSync) const {
  SampleBuffer s = *this;
  s.notSync_ = notSync;
  return s;
}

SampleBuffer SampleBuffer::withMissedBefore(std::int64_t missed) const {
  SampleBuffer s = *this;
  s.missedBefore_ = missed;
  return s;
}

std::optional<SampleBuffer> SampleBuffer::copyWithNewTiming(MediaTime presentationTime,
                                                            MediaTime duration) const {
  if (!valid_ || !presentationTime.isValid()) return std::nullopt;
  SampleBuffer s = *this;
  s.pts_ = presentationTime;
  s.dts_ = presentationTime;
  s.duration_ = duration;
  return s;
}

}  // namespace quendix
