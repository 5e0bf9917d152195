#include "platform/video_writer/linux/FfmpegMuxer.h"

#include <unistd.h>

#include <cerrno>

namespace quendix {
namespace {

// Size of the buffer between the muxer and the file. Every completed
// fragment is flushed at once, so this only batches the bytes of one
// fragment into fewer write calls.
constexpr int kIoBufferBytes = 64 * 1024;

}  // namespace

FfmpegMuxer::~FfmpegMuxer() {
  if (format_) format_->pb = nullptr;
  format_.reset();
  io_.reset();
}

int FfmpegMuxer::writeToFile(void* opaque, std::uint8_t* buf, int size) {
  auto* self = static_cast<FfmpegMuxer*>(opaque);
  int left = size;
  while (left > 0) {
    ssize_t n = ::write(self->fd_, buf, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      self->lastWriteErrno_ = errno;
      return AVERROR(errno);
    }
    buf += n;
    left -= static_cast<int>(n);
  }
  return size;
}

int FfmpegMuxer::flushed(int rc) {
  if (rc < 0) return rc;
  avio_flush(io_.get());
  return io_->error < 0 ? io_->error : rc;
}

int FfmpegMuxer::open(const AVCodecContext& encoder, std::int32_t timescale,
                      std::int64_t fragmentMicros) {
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "mp4", nullptr) < 0 || !raw) {
    return AVERROR(ENOSYS);
  }
  format_.reset(raw);
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  // No seek callback: the muxer cannot go back, so bytes are never rewritten.
  io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &writeToFile, nullptr));
  format_->pb = io_.get();
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;

  stream_ = avformat_new_stream(format_.get(), nullptr);
  stream_->time_base = AVRational{1, timescale};
  avcodec_parameters_from_context(stream_->codecpar, &encoder);

  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "movflags", "+empty_moov+default_base_moof", 0);
  av_dict_set_int(&opts, "frag_duration", fragmentMicros, 0);
  av_dict_set_int(&opts, "video_track_timescale", timescale, 0);
  int rc = avformat_write_header(format_.get(), &opts);
  av_dict_free(&opts);
  return flushed(rc);
}

int FfmpegMuxer::write(AVPacket& packet, AVRational from) {
  packet.stream_index = stream_->index;
  av_packet_rescale_ts(&packet, from, stream_->time_base);
  return flushed(av_write_frame(format_.get(), &packet));
}

int FfmpegMuxer::closeFragment() {
  return flushed(av_write_frame(format_.get(), nullptr));
}

int FfmpegMuxer::finish() {
  return flushed(av_write_trailer(format_.get()));
}

}  // namespace quendix
