#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/video_writer/AssetWriter.h"

namespace quendix {

// The writer on FFmpeg: H.264 through libx264 into a fragmented MPEG-4.
//
// File layout: `ftyp` and an empty `moov` first (`empty_moov`), then one
// `moof`+`mdat` per fragment with `default_base_moof`. The muxer writes
// through an output that cannot seek, so no byte is ever rewritten once
// written; each completed fragment is flushed to the file at once.
// `finishWriting` adds the last fragment and the `mfra` index at the end.
// Fragments are cut by the clock, so that a file cut off at any moment plays
// to within the movie-fragment interval (0.5 s unless set) of it: the file is
// brought up to the newest frame every interval less 150 ms (kept for the
// frame's way from the capture and the timer's slack). When no frame has come
// for a while, the writer encodes a repeat of the last picture on the frame
// grid, which lets it write the frame it held; repeats follow at that pace
// while the screen stays still. For an input that marks unchanged times the
// repeats reach only as far as the last time it marked.
//
// Encoding: no B-frames when the settings forbid reordering, a key frame at
// least every `maxKeyFrameInterval` frames and forced by time so that key
// frames are never more than `maxKeyFrameIntervalDuration` apart while frames
// keep coming; variable frame rate (each frame keeps its own time stamp on
// the track's time scale, 60000 unless the input sets one). Frames in
// `nv12VideoRange` of the input's size reach x264 without a copy; others are
// converted (and scaled) first.
//
// Threads: appends only queue the frame; the encoding, muxing and file
// writes run on the writer's serial queue "com.quendix.videoWriter.encoder".
// The input is ready while fewer than `queueCapacity` frames wait there,
// which is how a slow encoder pushes back on the capture.
class FfmpegAssetWriter final : public AssetWriter {
 public:
  struct Options {
    // x264 speed preset. "veryfast" encodes 1080p at 60 frames a second in
    // about a third of two cores' time on screen content; "superfast" saves
    // about a quarter of that for visibly blockier motion, "faster" no
    // longer fits two cores at 60 frames a second.
    std::string x264Preset = "veryfast";
    // Encoder threads (x264 slices under the zero-latency tuning). Two keeps
    // the recorder within two cores beside everything else the desktop does.
    int encoderThreads = 2;
    // Motion search to the quarter pixel. Without it x264 keeps no
    // half-pixel planes: three more luma planes for each picture it
    // predicts from, 14 MB at 1080p, for a picture that is a little
    // softer in motion at the same bit rate.
    bool subpixelMotion = true;
    // Weighted references, which follow fades. Without them x264 keeps no
    // weighted copy of the reference picture (3 MB at 1080p).
    bool weightedPrediction = true;
    // Frames that may wait for the encoder: half a second at 60 frames a
    // second, so that a momentary stall of the encoder (a key frame, a burst
    // of motion, a busy machine) is ridden out rather than dropped. The
    // screen capture's stall budget bounds what reaches it in bytes.
    std::size_t queueCapacity = 30;
  };

  static std::shared_ptr<FfmpegAssetWriter> make(std::filesystem::path outputURL, FileType fileType,
                                                 Options options);
  static std::shared_ptr<FfmpegAssetWriter> make(std::filesystem::path outputURL,
                                                 FileType fileType) {
    return make(std::move(outputURL), fileType, Options());
  }
  static AssetWriterFactory factory(Options options);
  static AssetWriterFactory factory() { return factory(Options()); }

  // Abandoning a writer that is still writing closes its file as it stands:
  // a fragmented file that plays up to its last complete fragment.
  ~FfmpegAssetWriter() override;

  const std::filesystem::path& outputURL() const override;
  AssetWriterStatus status() const override;
  std::optional<MediaError> error() const override;
  void setShouldOptimizeForNetworkUse(bool value) override;
  void setMovieFragmentInterval(MediaTime interval) override;
  bool canAdd(const AssetWriterInput& input) const override;
  void add(std::shared_ptr<AssetWriterInput> input) override;
  bool startWriting() override;
  void startSession(MediaTime sourceTime) override;
  void endSession(MediaTime sourceTime) override;
  void finishWriting(std::function<void()> completion) override;
  void cancelWriting() override;
  // No repeats of a still screen while paused; they start again from the
  // resume.
  void setPaused(bool paused, std::optional<MediaTime> cut = std::nullopt) override;

  struct Impl;

 private:
  explicit FfmpegAssetWriter(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace quendix
