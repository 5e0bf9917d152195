#pragma once

#include <cstdint>
#include <memory>

#include "platform/ffmpeg/FfmpegHandles.h"

namespace quendix {

// The fragmented MPEG-4 muxer of the FFmpeg writer, apart from the encoder:
// `ftyp` and an empty `moov` first, then a `moof`+`mdat` per fragment with
// `default_base_moof`, written through a callback to an open file that it
// never seeks in, so no byte is rewritten once written. Every write is
// flushed to the file at once. Calls return FFmpeg's status (negative on
// failure); `lastWriteErrno` tells a failed write of the file apart. Used on
// one thread at a time.
class FfmpegMuxer {
 public:
  // `fd` stays the caller's; the muxer only writes to it.
  explicit FfmpegMuxer(int fd) : fd_(fd) {}
  ~FfmpegMuxer();
  FfmpegMuxer(const FfmpegMuxer&) = delete;
  FfmpegMuxer& operator=(const FfmpegMuxer&) = delete;

  // Negative AVERROR(ENOSYS) when FFmpeg has no MPEG-4 muxer.
  int open(const AVCodecContext& encoder, std::int32_t timescale, std::int64_t fragmentMicros);
  // Writes a packet timed in `from` units.
  int write(AVPacket& packet, AVRational from);
  // Closes the fragment being written now rather than at the next packet.
  int closeFragment();
  // The last fragment and the index at the end.
  int finish();

  int lastWriteErrno() const { return lastWriteErrno_; }

 private:
  static int writeToFile(void* opaque, std::uint8_t* buf, int size);
  int flushed(int rc);

  const int fd_;
  int lastWriteErrno_ = 0;
  ffmpeg::FormatContextPtr format_;
  ffmpeg::IoContextPtr io_;
  AVStream* stream_ = nullptr;
};

}  // namespace quendix
