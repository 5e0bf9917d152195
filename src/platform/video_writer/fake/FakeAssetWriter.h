#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "platform/video_writer/AssetWriter.h"

namespace quendix {

// An in-memory writer for tests: keeps every appended sample, lets the test
// decide readiness and failures, and follows the status rules of the real
// writer (appends only while writing with a session; the first failure
// moves it to failed).
//
//   auto writer = FakeAssetWriter::make("/tmp/x.mp4");
//   writer->add(input);
//   writer->startWriting();
//   writer->startSession(MediaTime::zero());
//   writer->setReady(false);            // the encoder "falls behind"
//   ...
//   EXPECT_EQ(writer->appended().size(), 3u);
//
// Thread-safe. `finishWriting` completes at once, on a queue of the writer's
// own, as the real writer's completion never runs inline.
class FakeAssetWriter final : public AssetWriter {
 public:
  static std::shared_ptr<FakeAssetWriter> make(std::filesystem::path outputURL = "/fake/video.mp4");
  static AssetWriterFactory factory(std::vector<std::shared_ptr<FakeAssetWriter>>* made = nullptr);

  // --- Script.
  void setReady(bool ready);
  // The next `count` appends fail; the first of them moves the writer to
  // failed with `error` (nothing = a writer failure without an error). The
  // input stays ready until they are used up, so each one reaches append.
  void failAppends(int count, std::optional<MediaError> error);
  // startWriting fails with this error.
  void failStartWriting(MediaError error);
  // Moves the writer to failed at once, as an encoder error would.
  void failNow(std::optional<MediaError> error);

  // --- What happened.
  std::vector<SampleBuffer> appended() const;
  // The last time the input was told the picture still stood at.
  MediaTime unchangedThrough() const;
  MediaTime sessionStart() const;
  MediaTime sessionEnd() const;
  int appendAttempts() const;
  bool inputFinished() const;
  bool shouldOptimizeForNetworkUse() const;
  MediaTime movieFragmentInterval() const;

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

 private:
  class Track;
  explicit FakeAssetWriter(std::filesystem::path outputURL);

  const std::filesystem::path outputURL_;
  const std::shared_ptr<DispatchQueue> completionQueue_;
  mutable std::mutex mutex_;
  std::weak_ptr<FakeAssetWriter> self_;
  AssetWriterStatus status_ = AssetWriterStatus::unknown;
  std::optional<MediaError> error_;
  std::optional<MediaError> startError_;
  bool ready_ = true;
  int failingAppends_ = 0;
  std::optional<MediaError> appendError_;
  std::vector<std::shared_ptr<AssetWriterInput>> inputs_;
  std::vector<SampleBuffer> appended_;
  MediaTime unchangedThrough_;
  int appendAttempts_ = 0;
  bool inputFinished_ = false;
  bool optimizeForNetworkUse_ = false;
  MediaTime fragmentInterval_;
  MediaTime sessionStart_;
  MediaTime sessionEnd_;
};

}  // namespace quendix
