#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ffmpeg/FfmpegHandles.h"
#include "platform/media/SampleBuffer.h"
#include "platform/video_writer/VideoOutputSettings.h"

namespace quendix {

// The H.264 encoder of the FFmpeg writer (libx264), apart from the muxer:
// set up from the output settings, it takes pictures and gives packets.
// Key frames come at least every `maxKeyFrameInterval` frames and are forced
// by time so that they are never more than `maxKeyFrameIntervalDuration`
// apart while frames keep coming. Calls return FFmpeg's status (negative on
// failure). Used on one thread at a time.
//
// `open` also encodes a few black pictures and drops their packets: x264
// allocates its pictures at the first frames that need them, and their
// pages are mapped at the first write, which made the first three encodes
// of a 1080p recording 5-10 times slower than the rest while the capture
// went on queueing screen pictures behind them. The first frame sent after
// that is a key frame that starts the stream on its own.
class FfmpegEncoder {
 public:
  // AVERROR_ENCODER_NOT_FOUND when FFmpeg has no libx264. Without
  // `subpixelMotion`, motion vectors stay on whole pixels (x264's subme 0);
  // without `weightedPrediction`, no weighted references (weightp 0).
  int open(const VideoOutputSettings& settings, std::int32_t timescale, const std::string& preset,
           int threads, bool subpixelMotion, bool weightedPrediction = true);

  const AVCodecContext& context() const { return *context_; }
  AVRational timeBase() const { return context_->time_base; }
  // One frame time at the expected frame rate, in time-base units.
  std::int64_t frameTicks() const { return frameTicks_; }

  // A frame holding the sample's picture: the picture itself when it is NV12
  // of the encoder's size (`wrapsPicture` then true; the frame keeps it
  // alive), else a converted copy, RGB through the BT.709 matrix in video
  // range that the stream is tagged with. Null when memory ran out.
  ffmpeg::FramePtr frameFor(const SampleBuffer& sample, bool& wrapsPicture);
  // Sends a frame timed in `pts`; null ends the stream.
  int send(AVFrame* frame);
  // The next packet (0), or AVERROR(EAGAIN) / AVERROR_EOF when none is ready.
  int receive(ffmpeg::PacketPtr& packet);

 private:
  ffmpeg::CodecContextPtr context_;
  ffmpeg::SwsContextPtr scaler_;
  std::tuple<int, int, int> scalerSource_{0, 0, -1};  // width, height, format
  std::int64_t frameTicks_ = 1000;
  std::int64_t maxKeyGapTicks_ = 0;  // 0 = no limit by time
  std::int64_t lastKeyPts_ = INT64_MIN;
  int warmUpPacketsPending_ = 0;  // packets of the black pictures still to drop
  bool forceKeyFrame_ = false;
  std::vector<std::uint8_t> carriedSei_;  // from the black pictures, for the first real packet

  int warmUp();
};

}  // namespace quendix
