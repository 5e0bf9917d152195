#include "capture/audio/AudioRecordingStateManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/audio/AudioRecordingError.h"
#include "foundation/MainLoop.h"
#include "support/LogCapture.h"

namespace quendix {
namespace {

using Case = AudioRecordingState::Case;

enum class Op { start, pause, stop, markRecording, markIdle, fail };

std::shared_ptr<const Error> errorWith(const std::string& text) {
  return std::make_shared<Error>(text);
}

// Drives a fresh manager into `state`.
void reach(AudioRecordingStateManager& m, Case state) {
  switch (state) {
    case Case::idle: break;
    case Case::starting: m.start(); break;
    case Case::recording: m.markRecording(); break;
    case Case::paused: m.markRecording(), m.pause(); break;
    case Case::stopping: m.markRecording(), m.stop(); break;
    case Case::error: m.fail(errorWith("boom")); break;
  }
}

void apply(AudioRecordingStateManager& m, Op op) {
  switch (op) {
    case Op::start: m.start(); break;
    case Op::pause: m.pause(); break;
    case Op::stop: m.stop(); break;
    case Op::markRecording: m.markRecording(); break;
    case Op::markIdle: m.markIdle(); break;
    case Op::fail: m.fail(errorWith("later")); break;
  }
}

struct Row {
  Case before;
  Op op;
  // What the state becomes, or nothing for a silent no-op.
  std::optional<Case> after;
  // The refusal text, when refused.
  std::optional<std::string> refusal;
};

const Row kTable[] = {
    {Case::idle, Op::start, Case::starting, {}},
    {Case::idle, Op::pause, {}, "pause requires recording, was idle"},
    {Case::idle, Op::stop, {}, "stop requires recording/paused, was idle"},
    {Case::starting, Op::start, {}, "start requires idle, was starting"},
    {Case::starting, Op::pause, {}, "pause requires recording, was starting"},
    {Case::starting, Op::stop, {}, "stop requires recording/paused, was starting"},
    {Case::recording, Op::start, {}, "start requires idle, was recording"},
    {Case::recording, Op::pause, Case::paused, {}},
    {Case::recording, Op::stop, Case::stopping, {}},
    {Case::recording, Op::markRecording, Case::recording, {}},
    {Case::paused, Op::start, {}, "start requires idle, was paused"},
    {Case::paused, Op::pause, {}, {}},
    {Case::paused, Op::stop, Case::stopping, {}},
    {Case::stopping, Op::start, {}, "start requires idle, was stopping"},
    {Case::stopping, Op::pause, {}, "pause requires recording, was stopping"},
    {Case::stopping, Op::stop, {}, {}},
    {Case::error, Op::start, {}, "start requires idle, was error(boom)"},
    {Case::error, Op::pause, {}, "pause requires recording, was error(boom)"},
    {Case::error, Op::stop, {}, "stop requires recording/paused, was error(boom)"},
    {Case::error, Op::markRecording, Case::recording, {}},
    {Case::error, Op::markIdle, Case::idle, {}},
    {Case::error, Op::fail, Case::error, {}},
    {Case::starting, Op::markIdle, Case::idle, {}},
    {Case::stopping, Op::fail, Case::error, {}},
};

TEST(AudioRecordingStateManagerTest, FollowsTheTransitionTableAndLogsOnlyStoredChanges) {
  MainLoop loop;
  for (const Row& row : kTable) {
    SCOPED_TRACE(::testing::Message() << "row " << (&row - kTable));
    AudioRecordingStateManager manager;
    reach(manager, row.before);
    const std::string beforeText = manager.stateDescription();
    test::LogCapture log;
    std::optional<std::string> refused;
    try {
      apply(manager, row.op);
    } catch (const AudioRecordingError& error) {
      EXPECT_EQ(error.kind(), AudioRecordingError::Kind::invalidStateTransition);
      refused = error.text();
      EXPECT_EQ(error.errorDescription(),
                "Invalid audio recording state transition: " + *error.text());
    }
    EXPECT_EQ(refused, row.refusal);
    const AudioRecordingState after = manager.currentState();
    EXPECT_EQ(after.stateCase(), row.after.value_or(row.before));
    const std::size_t changeLines = log.count("Audio recording state changed from ");
    if (row.after) {
      EXPECT_EQ(changeLines, 1u);
      EXPECT_TRUE(log.find("Audio recording state changed from " + beforeText + " to " +
                           after.description()));
    } else {
      EXPECT_EQ(changeLines, 0u);
    }
    loop.runPending();
  }
}

TEST(AudioRecordingStateManagerTest, DescribesErrorsByTheirDescriptionAndComparesByCase) {
  AudioRecordingStateManager manager;
  EXPECT_EQ(manager.stateDescription(), "idle");
  manager.fail(std::make_shared<AudioRecordingError>(
      AudioRecordingError(AudioRecordingError::Kind::microphoneNotFound)));
  EXPECT_EQ(manager.stateDescription(), "error(Microphone not found)");
  EXPECT_EQ(manager.currentState(), AudioRecordingState::failed(errorWith("other")));
  EXPECT_NE(manager.currentState(), AudioRecordingState(Case::idle));
  manager.markIdle();
  EXPECT_NO_THROW(manager.start());
}

TEST(AudioRecordingStateManagerTest, HandlersSeeEveryStoredStateInOrderOnTheMainQueue) {
  MainLoop loop;
  auto manager = std::make_unique<AudioRecordingStateManager>();
  std::vector<std::string> seen;
  manager->addStateChangeHandler(
      [&](const AudioRecordingState& s) { seen.push_back(s.description()); });
  manager->start();
  manager->markRecording();
  manager->pause();
  manager->pause();  // no-op: no call
  manager->markRecording();
  manager->markRecording();  // stored again: called again
  EXPECT_TRUE(seen.empty()) << "handlers wait for the main queue";
  loop.runPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"starting", "recording", "paused", "recording",
                                            "recording"}));

  // Blocks posted by a manager that is gone by the time they run do nothing.
  manager->stop();
  manager->removeAllStateChangeHandlers();
  manager->markIdle();
  manager.reset();
  loop.runPending();
  EXPECT_EQ(seen.size(), 5u);
}

TEST(AudioRecordingErrorTest, DescribesEveryCase) {
  using Kind = AudioRecordingError::Kind;
  const std::pair<AudioRecordingError, std::string> cases[] = {
      {AudioRecordingError::audioUnitInitializationFailed(-50), "Failed to initialize audio unit: -50"},
      {AudioRecordingError::audioFileOpenFailed(7), "Failed to open audio file: 7"},
      {AudioRecordingError::audioFileWriteFailed(-1), "Failed to write to audio file: -1"},
      {AudioRecordingError::invalidStateTransition("x"), "Invalid audio recording state transition: x"},
      {AudioRecordingError::microphoneCaptureFailed("y"), "Microphone capture failed: y"},
      {AudioRecordingError(Kind::microphoneNotFound), "Microphone not found"},
      {AudioRecordingError(Kind::recordingIdNotFound), "Recording ID not found"},
      {AudioRecordingError(Kind::audioFileCreationFailed), "Failed to create audio file"},
      {AudioRecordingError(Kind::audioBufferAllocationFailed), "Failed to allocate audio buffer"},
      {AudioRecordingError(Kind::recordingNotStarted), "Recording not started"},
      {AudioRecordingError(Kind::microphoneDisconnected), "Microphone was disconnected"},
      {AudioRecordingError(Kind::permissionDenied), "Microphone access permission denied"},
      {AudioRecordingError(Kind::completionTimedOut), "Audio recording operation timed out"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.errorDescription(), text);
    EXPECT_STREQ(error.what(), text.c_str());
    EXPECT_FALSE(error.recoverySuggestion());
  }
}

}  // namespace
}  // namespace quendix
