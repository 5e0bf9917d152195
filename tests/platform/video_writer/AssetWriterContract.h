#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "support/ScratchFolder.h"
#include "foundation/Task.h"
#include "platform/video_writer/AssetWriter.h"
#include "platform/video_writer/TestFrames.h"

namespace quendix::test {

// A writer backend for the contract: how to make a writer for a path, one
// whose startWriting fails, and how many frames a completed writer put out.
struct AssetWriterBackend {
  std::string name;
  std::function<std::shared_ptr<AssetWriter>(const std::filesystem::path&)> make;
  std::function<std::shared_ptr<AssetWriter>(const std::filesystem::path&)> makeFailingToStart;
  std::function<std::size_t(const AssetWriter&)> framesWritten;
};

inline std::ostream& operator<<(std::ostream& out, const AssetWriterBackend& backend) {
  return out << backend.name;
}

inline VideoOutputSettings contractVideoSettings() {
  VideoOutputSettings s;
  s.width = 160;
  s.height = 120;
  s.compression.averageBitRate = 500'000;
  s.compression.maxKeyFrameIntervalDuration = 1.0;
  s.compression.expectedSourceFrameRate = 60;
  s.compression.maxKeyFrameInterval = 60;
  s.compression.allowFrameReordering = false;
  return s;
}

// The behaviour every AssetWriter promises, run over each backend.
class AssetWriterContract : public ::testing::TestWithParam<AssetWriterBackend> {
 public:
  // A writer with its video input added, as the recorder sets one up.
  std::shared_ptr<AssetWriter> makeWriter(bool failingToStart = false) {
    path_ = folder_ / ("contract-" + std::to_string(made_++) + ".mp4");
    auto writer = failingToStart ? GetParam().makeFailingToStart(path_) : GetParam().make(path_);
    input_ = std::make_shared<AssetWriterInput>(AssetWriterInput::MediaType::video,
                                                contractVideoSettings());
    input_->setExpectsMediaDataInRealTime(true);
    writer->setShouldOptimizeForNetworkUse(false);
    EXPECT_TRUE(writer->canAdd(*input_));
    writer->add(input_);
    return writer;
  }

  static SampleBuffer frameAt(double seconds, int phase = 0) {
    return SampleBuffer::video(movingNv12(160, 120, phase),
                               MediaTime::makeWithSeconds(seconds, MediaTime::kHostTimescale));
  }

  // Appends `count` frames at 60 a second from `from`, waiting for readiness
  // as the recorder does.
  void appendFrames(int count, double from = 0) {
    for (int i = 0; i < count; ++i) {
      ASSERT_TRUE(waitUntil([&] { return input_->isReadyForMoreMediaData(); }));
      ASSERT_TRUE(input_->append(frameAt(from + i / 60.0, i))) << "frame " << i;
    }
  }

  static bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Finishes and answers how often the completion ran. A second finish,
  // which has nothing left to do, completes after the first on every
  // backend, so a repeated first completion would be counted.
  static int finish(AssetWriter& writer) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    Continuation<bool> first, second;
    const auto caller = std::this_thread::get_id();
    writer.finishWriting([calls, first, caller] {
      EXPECT_NE(std::this_thread::get_id(), caller) << "the completion never runs inline";
      ++*calls;
      first.resume(true);
    });
    if (!first.await(std::chrono::seconds(30))) return 0;
    writer.finishWriting([second] { second.resume(true); });
    if (!second.await(std::chrono::seconds(30))) ADD_FAILURE() << "the second finish never ran";
    return calls->load();
  }

  static void expectRefusesSamples(AssetWriterInput& input) {
    EXPECT_FALSE(input.isReadyForMoreMediaData());
    EXPECT_FALSE(input.append(frameAt(100)));
  }

  quendix::test::ScratchFolder folder_;
  std::filesystem::path path_;
  std::shared_ptr<AssetWriterInput> input_;
  int made_ = 0;
};

TEST_P(AssetWriterContract, WritesWhatIsAppendedBetweenStartAndFinish) {
  auto writer = makeWriter();
  EXPECT_EQ(writer->status(), AssetWriterStatus::unknown);
  EXPECT_EQ(writer->outputURL(), path_);
  ASSERT_TRUE(writer->startWriting());
  EXPECT_EQ(writer->status(), AssetWriterStatus::writing);
  EXPECT_TRUE(writer->startWriting()) << "starting again while writing changes nothing";
  writer->startSession(MediaTime::zero());
  appendFrames(30);
  writer->endSession(MediaTime::make(1, 2));
  input_->markAsFinished();

  EXPECT_EQ(finish(*writer), 1);
  EXPECT_EQ(writer->status(), AssetWriterStatus::completed);
  EXPECT_FALSE(writer->error().has_value());
  EXPECT_EQ(GetParam().framesWritten(*writer), 30u);
  expectRefusesSamples(*input_);
}

TEST_P(AssetWriterContract, RefusesWhatItCannotTakeInItsState) {
  struct Row {
    const char* name;
    std::function<void(AssetWriterContract&, AssetWriter&)> act;
    AssetWriterStatus status;
  };
  const Row rows[] = {
      {"append before writing starts",
       [](AssetWriterContract& t, AssetWriter&) {
         EXPECT_FALSE(t.input_->isReadyForMoreMediaData());
         EXPECT_FALSE(t.input_->append(frameAt(0)));
       },
       AssetWriterStatus::unknown},
      {"append before the session starts",
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         EXPECT_FALSE(t.input_->append(frameAt(0)));
       },
       AssetWriterStatus::writing},
      {"an invalid sample",
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         w.startSession(MediaTime::zero());
         EXPECT_FALSE(t.input_->append(SampleBuffer()));
         EXPECT_TRUE(t.input_->append(frameAt(0))) << "the writer goes on";
       },
       AssetWriterStatus::writing},
      {"append after the input finished",
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         w.startSession(MediaTime::zero());
         EXPECT_TRUE(t.input_->append(frameAt(0)));
         t.input_->markAsFinished();
         expectRefusesSamples(*t.input_);
       },
       AssetWriterStatus::writing},
      {"adding an input once writing",
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         AssetWriterInput late(AssetWriterInput::MediaType::video, contractVideoSettings());
         EXPECT_FALSE(w.canAdd(late));
         EXPECT_FALSE(w.canAdd(*t.input_)) << "an input belongs to one writer";
       },
       AssetWriterStatus::writing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto writer = makeWriter();
    row.act(*this, *writer);
    EXPECT_EQ(writer->status(), row.status);
    EXPECT_FALSE(writer->error().has_value());
    writer->cancelWriting();
  }
}

TEST_P(AssetWriterContract, AFailureStopsTheWriterWithAnErrorThatStays) {
  struct Row {
    const char* name;
    bool failingToStart;
    std::function<void(AssetWriterContract&, AssetWriter&)> act;
    const char* errorText;  // part of the error's description; "" = any
  };
  const Row rows[] = {
      {"the file cannot be opened", true,
       [](AssetWriterContract&, AssetWriter& w) { EXPECT_FALSE(w.startWriting()); }, ""},
      {"optimising for network use", false,
       [](AssetWriterContract&, AssetWriter& w) {
         w.setShouldOptimizeForNetworkUse(true);
         EXPECT_FALSE(w.startWriting());
       },
       "rewrite the file"},
      {"a frame that does not come after the previous one", false,
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         w.startSession(MediaTime::zero());
         EXPECT_TRUE(t.input_->append(frameAt(0.5, 0)));
         EXPECT_FALSE(t.input_->append(frameAt(0.5, 1)));
       },
       "does not come after the previous frame"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto writer = makeWriter(row.failingToStart);
    row.act(*this, *writer);
    ASSERT_EQ(writer->status(), AssetWriterStatus::failed);
    ASSERT_TRUE(writer->error().has_value());
    const MediaError error = *writer->error();
    EXPECT_EQ(error.domain(), MediaError::kWriterDomain);
    EXPECT_NE(error.errorDescription().find(row.errorText), std::string::npos)
        << error.errorDescription();
    expectRefusesSamples(*input_);
    EXPECT_FALSE(writer->startWriting());

    // Finishing a failed writer still completes, once, and changes nothing.
    EXPECT_EQ(finish(*writer), 1);
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), AssetWriterStatus::failed);
    ASSERT_TRUE(writer->error().has_value());
    EXPECT_EQ(writer->error()->errorDescription(), error.errorDescription());
  }
}

TEST_P(AssetWriterContract, CancellingDropsTheFileAndEndsTheWriter) {
  struct Row {
    const char* name;
    std::function<void(AssetWriterContract&, AssetWriter&)> before;
    AssetWriterStatus status;
  };
  const Row rows[] = {
      {"before writing starts", [](AssetWriterContract&, AssetWriter&) {},
       AssetWriterStatus::cancelled},
      {"while writing",
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         w.startSession(MediaTime::zero());
         t.appendFrames(40);
       },
       AssetWriterStatus::cancelled},
      {"after finishing: the file stays",
       [](AssetWriterContract& t, AssetWriter& w) {
         ASSERT_TRUE(w.startWriting());
         w.startSession(MediaTime::zero());
         t.appendFrames(5);
         EXPECT_EQ(finish(w), 1);
       },
       AssetWriterStatus::completed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto writer = makeWriter();
    row.before(*this, *writer);
    const bool hadFile = std::filesystem::exists(path_);
    writer->cancelWriting();
    EXPECT_EQ(writer->status(), row.status);
    EXPECT_FALSE(writer->error().has_value());
    if (row.status == AssetWriterStatus::cancelled) {
      EXPECT_FALSE(std::filesystem::exists(path_));
    } else {
      EXPECT_EQ(std::filesystem::exists(path_), hadFile);
    }
    expectRefusesSamples(*input_);
    EXPECT_FALSE(writer->startWriting());
    EXPECT_EQ(finish(*writer), 1) << "finishing afterwards still completes";
    EXPECT_EQ(writer->status(), row.status);
  }
}

}  // namespace quendix::test
