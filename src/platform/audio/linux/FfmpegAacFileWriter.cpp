#include "platform/audio/linux/FfmpegAacFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace quendix {
namespace {

// Bytes taken from the queue per conversion step: 4096 stereo frames.
constexpr std::size_t kChunkBytes = 16'384;

}  // namespace

FfmpegAacFileWriter::FfmpegAacFileWriter(std::filesystem::path path, double sampleRate,
                                         std::uint32_t channels)
    : path_(std::move(path)), sampleRate_(sampleRate), channels_(channels) {}

FfmpegAacFileWriter::~FfmpegAacFileWriter() {
  close();
  release();
}

AudioStatus FfmpegAacFileWriter::open() {
  const std::string path = path_.string();
  AVFormatContext* format = nullptr;
  int result = avformat_alloc_output_context2(&format, nullptr, "ipod", path.c_str());
  format_.reset(format);
  if (result < 0 || !format_) return result < 0 ? result : audio_status::kUnavailable;
  // Private, as the video writer makes its file: avio_open() would create it
  // as 0666 less the umask, and a recording's finished files are kept by
  // linking them, which shares their permissions.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return AVERROR(errno);
  const int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
  ::close(fd);
  if (error != 0) return AVERROR(error);
  result = avio_open(&format_->pb, path.c_str(), AVIO_FLAG_WRITE);
  return result < 0 ? result : audio_status::kNoError;
}

AudioStatus FfmpegAacFileWriter::setClientFormat(const AudioStreamFormat& format) {
  const bool int16 = format.formatID == AudioStreamFormat::kLinearPCM &&
                     format.formatFlags == (AudioStreamFormat::kFlagIsSignedInteger |
                                            AudioStreamFormat::kFlagIsPacked) &&
                     format.bitsPerChannel == 16 &&
                     (format.channelsPerFrame == 1 || format.channelsPerFrame == 2) &&
                     format.bytesPerFrame == 2 * format.channelsPerFrame && format.sampleRate > 0;
  if (!int16 || accepting_ || closed_) return audio_status::kInvalidParameter;
  clientFormat_ = format;
  const auto bytes = static_cast<std::size_t>(kQueueSeconds * format.sampleRate) *
                     format.bytesPerFrame;
  queue_ = std::make_unique<PcmQueue>(std::max(bytes, kChunkBytes * 4));
  chunk_.resize(kChunkBytes);
  encoder_ = std::thread([this] { run(); });
  accepting_ = true;
  return audio_status::kNoError;
}

AudioStatus FfmpegAacFileWriter::setEncoderBitRate(std::uint32_t bitsPerSecond) {
  if (bitsPerSecond == 0) return audio_status::kInvalidParameter;
  bitRate_ = bitsPerSecond;
  return audio_status::kNoError;
}

AudioStatus FfmpegAacFileWriter::writeAsync(std::uint32_t frames, const void* data,
                                            std::size_t size) {
  if (!accepting_.load(std::memory_order_acquire)) return audio_status::kInvalidFile;
  if (AudioStatus failed = failure_.load(std::memory_order_relaxed)) return failed;
  if (size != std::size_t{frames} * clientFormat_.bytesPerFrame) {
    return audio_status::kInvalidParameter;
  }
  return queue_->push(data, size) ? audio_status::kNoError : audio_status::kQueueFull;
}

AudioStatus FfmpegAacFileWriter::close() {
  if (closed_) return audio_status::kNoError;
  closed_ = true;
  accepting_ = false;
  if (encoder_.joinable()) {
    closing_ = true;
    queue_->wake();
    encoder_.join();
  }
  release();
  return failure_.load();
}

void FfmpegAacFileWriter::run() {
  for (;;) {
    queue_->waitForData();
    const bool last = closing_.load();
    for (std::size_t n; (n = queue_->pop(chunk_.data(), chunk_.size())) > 0;) {
      if (failure_.load()) continue;  // drained and dropped once failed
      const int frames = static_cast<int>(n / clientFormat_.bytesPerFrame);
      if (AudioStatus status = encodeInput(chunk_.data(), frames)) failure_ = status;
    }
    if (last) break;
  }
  AudioStatus status = finish();
  if (!failure_.load() && status) failure_ = status;
}

AudioStatus FfmpegAacFileWriter::startEncoder() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return AVERROR_ENCODER_NOT_FOUND;
  codec_.reset(avcodec_alloc_context3(codec));
  if (!codec_) return AVERROR(ENOMEM);
  const int outRate = static_cast<int>(sampleRate_);
  codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec_->sample_rate = outRate;
  av_channel_layout_default(&codec_->ch_layout, static_cast<int>(channels_));
  codec_->profile = FF_PROFILE_AAC_LOW;
  if (std::uint32_t rate = bitRate_.load()) codec_->bit_rate = rate;
  codec_->time_base = AVRational{1, outRate};
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (int result = avcodec_open2(codec_.get(), codec, nullptr); result < 0) return result;

  stream_ = avformat_new_stream(format_.get(), nullptr);
  if (!stream_) return AVERROR(ENOMEM);
  stream_->time_base = codec_->time_base;
  if (int result = avcodec_parameters_from_context(stream_->codecpar, codec_.get()); result < 0) {
    return result;
  }

  AVChannelLayout inLayout;
  av_channel_layout_default(&inLayout, static_cast<int>(clientFormat_.channelsPerFrame));
  SwrContext* resampler = nullptr;
  int result = swr_alloc_set_opts2(&resampler, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, outRate,
                                   &inLayout, AV_SAMPLE_FMT_S16,
                                   static_cast<int>(clientFormat_.sampleRate), 0, nullptr);
  resampler_.reset(resampler);
  if (result < 0) return result;
  if ((result = swr_init(resampler_.get())) < 0) return result;
  fifo_.reset(
      av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, static_cast<int>(channels_), codec_->frame_size * 4));
  if (!fifo_) return AVERROR(ENOMEM);
  if ((result = avformat_write_header(format_.get(), nullptr)) < 0) return result;
  headerWritten_ = true;
  return audio_status::kNoError;
}

AudioStatus FfmpegAacFileWriter::encodeInput(const std::uint8_t* samples, int frames) {
  if (!codec_) {
    if (AudioStatus status = startEncoder()) return status;
  }
  const int capacity = swr_get_out_samples(resampler_.get(), frames);
  if (capacity < 0) return capacity;
  std::uint8_t** planes = nullptr;
  int result = av_samples_alloc_array_and_samples(&planes, nullptr, static_cast<int>(channels_),
                                                  std::max(capacity, 1), AV_SAMPLE_FMT_FLTP, 0);
  if (result < 0) return result;
  const int converted =
      swr_convert(resampler_.get(), planes, capacity, samples ? &samples : nullptr, frames);
  if (converted > 0) {
    result = av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(planes), converted);
  } else {
    result = converted;
  }
  av_freep(&planes[0]);
  av_freep(&planes);
  if (result < 0) return result;
  return drainFifo(false);
}

AudioStatus FfmpegAacFileWriter::drainFifo(bool final) {
  while (av_audio_fifo_size(fifo_.get()) >= codec_->frame_size ||
         (final && av_audio_fifo_size(fifo_.get()) > 0)) {
    const int samples = std::min(av_audio_fifo_size(fifo_.get()), codec_->frame_size);
    if (AudioStatus status = sendFrame(false, samples)) return status;
  }
  return audio_status::kNoError;
}

AudioStatus FfmpegAacFileWriter::sendFrame(bool flush, int samples) {
  ffmpeg::FramePtr frame;
  int result = 0;
  if (!flush) {
    frame.reset(av_frame_alloc());
    if (!frame) return AVERROR(ENOMEM);
    frame->nb_samples = samples;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = codec_->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout);
    if ((result = av_frame_get_buffer(frame.get(), 0)) >= 0) {
      av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), samples);
      frame->pts = nextPts_;
      nextPts_ += samples;
    }
  }
  if (result >= 0) result = avcodec_send_frame(codec_.get(), frame.get());
  const ffmpeg::PacketPtr packet(av_packet_alloc());
  while (result >= 0) {
    result = avcodec_receive_packet(codec_.get(), packet.get());
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
      result = 0;
      break;
    }
    if (result < 0) break;
    av_packet_rescale_ts(packet.get(), codec_->time_base, stream_->time_base);
    packet->stream_index = stream_->index;
    result = av_interleaved_write_frame(format_.get(), packet.get());
  }
  return result < 0 ? result : audio_status::kNoError;
}

AudioStatus FfmpegAacFileWriter::finish() {
  AudioStatus status = audio_status::kNoError;
  if (codec_ && !failure_.load()) {
    status = encodeInput(nullptr, 0);  // what the resampler still holds
    if (!status) status = drainFifo(true);
    if (!status) status = sendFrame(true, 0);
  }
  if (headerWritten_) {
    if (int result = av_write_trailer(format_.get()); result < 0 && !status) status = result;
  }
  if (format_ && format_->pb) avio_closep(&format_->pb);
  return status;
}

void FfmpegAacFileWriter::release() {
  fifo_.reset();
  resampler_.reset();
  codec_.reset();
  format_.reset();
}

AudioPropertyRead<std::unique_ptr<AudioFileWriter>> FfmpegAacFileWriterFactory::createAacFile(
    const std::filesystem::path& path, double sampleRate, std::uint32_t channels) {
  if (sampleRate <= 0 || channels < 1 || channels > 2) {
    return {audio_status::kInvalidParameter, nullptr};
  }
  auto writer = std::make_unique<FfmpegAacFileWriter>(path, sampleRate, channels);
  if (AudioStatus status = writer->open()) return {status, nullptr};
  return {audio_status::kNoError, std::move(writer)};
}

}  // namespace quendix
