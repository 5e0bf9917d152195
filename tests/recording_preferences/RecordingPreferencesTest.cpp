#include <gtest/gtest.h>

#include "foundation/UserDefaults.h"
#include "recording_preferences/AudioOutputProbe.h"
#include "recording_preferences/RecordingPreferences.h"

namespace quendix {
namespace {

class FixedOutput final : public AudioOutputProbe {
 public:
  std::optional<bool> defaultOutputIsHeadphones() const override { return headphones; }
  std::optional<bool> headphones;
};

class RecordingPreferencesTest : public ::testing::Test {
 protected:
  std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory();
  std::shared_ptr<FixedOutput> output = std::make_shared<FixedOutput>();
  RecordingPreferences preferences{*defaults, output, RecordingPreferences::thisBuildInfo()};
};

TEST_F(RecordingPreferencesTest, SourcesAreOnUnlessAbsentEmptyOrOffInAnyCase) {
  const std::pair<std::optional<DefaultsValue>, bool> table[] = {
      {std::nullopt, false},
      {DefaultsValue(""), false},
      {DefaultsValue("off"), false},
      {DefaultsValue("OFF"), false},
      {DefaultsValue("oFf"), false},
      {DefaultsValue("usb-audio-mic-1234"), true},
      {DefaultsValue("alsa_input.pci-0000_00_1f.3.analog-stereo"), true},
      {DefaultsValue(true), false},  // not a text: no source chosen
  };
  for (const auto& [stored, enabled] : table) {
    for (const char* key : {"SelectedMicrophoneSource", "SelectedCameraSource"}) {
      SCOPED_TRACE(std::string(key) + " " +
                   (stored && stored->asString() ? *stored->asString() : "(none)"));
      defaults->removeObject(key);
      if (stored) defaults->set(key, *stored);
    }
    EXPECT_EQ(preferences.isMicrophoneEnabled(), enabled);
    EXPECT_EQ(preferences.isCameraEnabled(), enabled);
    EXPECT_EQ(preferences.selectedCameraSource().has_value(), enabled);
  }
  defaults->set("SelectedCameraSource", "v4l2:/dev/video0");
  EXPECT_EQ(preferences.selectedCameraSource(), "v4l2:/dev/video0");
}

TEST_F(RecordingPreferencesTest, SystemAudioAvoidsRecordingTheSpeakersTwice) {
  struct Case {
    bool setting = false;
    bool microphoneOn = false;
    std::optional<bool> headphones = std::nullopt;
    bool expected;
  };
  const Case cases[] = {
      {.headphones = true, .expected = false},
      {.setting = true, .microphoneOn = true, .headphones = false, .expected = false},
      {.setting = true, .microphoneOn = true, .headphones = true, .expected = true},
      {.setting = true, .microphoneOn = true, .expected = false},
      {.setting = true, .headphones = false, .expected = true},
      {.setting = true, .expected = true},
  };
  for (const Case& c : cases) {
    defaults->set("systemAudioEnabled", c.setting);
    defaults->set("SelectedMicrophoneSource", c.microphoneOn ? "mic-1" : "off");
    output->headphones = c.headphones;
    EXPECT_EQ(preferences.isSystemAudioEnabled(), c.expected)
        << "setting " << c.setting << ", mic " << c.microphoneOn << ", headphones "
        << (c.headphones ? (*c.headphones ? "yes" : "no") : "unknown");
  }
  defaults->removeObject("systemAudioEnabled");
  output->headphones = true;
  EXPECT_FALSE(preferences.isSystemAudioEnabled()) << "absent means off";
}

TEST_F(RecordingPreferencesTest, StartBeepIsOnUnlessABooleanSaysOtherwise) {
  EXPECT_TRUE(preferences.isStartBeepEnabled()) << "nothing stored";
  defaults->set("recordingStartBeepEnabled", false);
  EXPECT_FALSE(preferences.isStartBeepEnabled());
  defaults->set("recordingStartBeepEnabled", "false");
  EXPECT_TRUE(preferences.isStartBeepEnabled()) << "a text is not a Boolean";
  defaults->set("recordingStartBeepEnabled", 0);
  EXPECT_TRUE(preferences.isStartBeepEnabled()) << "a number is not a Boolean";
  defaults->removeObject("recordingStartBeepEnabled");
  defaults->registerDefaults({{"recordingStartBeepEnabled", false}});
  EXPECT_FALSE(preferences.isStartBeepEnabled()) << "the registered default of a fresh install";
}

TEST_F(RecordingPreferencesTest, FeatureFlagsAreOnUntilStoredFalse) {
  for (const char* key : {"recording.eventIndexingV1", "recording.nonBlockingCaptureV1"}) {
    SCOPED_TRACE(key);
    auto flag = [&] {
      return std::string(key) == "recording.eventIndexingV1"
                 ? preferences.isEventIndexingEnabled()
                 : preferences.isNonBlockingCaptureEnabled();
    };
    EXPECT_TRUE(flag());
    defaults->set(key, false);
    EXPECT_FALSE(flag());
    defaults->set(key, true);
    EXPECT_TRUE(flag());
    defaults->removeObject(key);
    EXPECT_TRUE(flag());
    // Present but not a Boolean: the defaults' Boolean reading decides.
    defaults->set(key, "yes-please");
    EXPECT_EQ(flag(), defaults->boolForKey(key));
  }
}

TEST_F(RecordingPreferencesTest, BuildNumberComesFromATextVersionElseOne) {
  const std::pair<std::optional<json::Json>, std::string> table[] = {
      {json::Json{{"CFBundleVersion", "4711"}}, "4711"},
      {json::Json{{"CFBundleVersion", 4711}}, "1"},
      {json::Json{{"CFBundleShortVersionString", "1.2.3"}}, "1"},
      {json::Json::array(), "1"},
      {std::nullopt, "1"},
  };
  for (const auto& [info, expected] : table) {
    RecordingPreferences withInfo(*defaults, nullptr, info);
    EXPECT_EQ(withInfo.currentBuildNumber(), expected);
  }
  EXPECT_FALSE(preferences.currentBuildNumber().empty());
}

}  // namespace
}  // namespace quendix
