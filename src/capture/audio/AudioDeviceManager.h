#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/audio/AudioDeviceManagerDelegate.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/AudioStreamFormat.h"

namespace quendix {

// Links the microphone recorder to the input device the user chose, named by
// its unique id: finds the live device with that id, watches it going away
// (the delegate hears of it on the main queue), finds it again after a loss,
// and reports its input format repaired into packed linear PCM the capture
// path can take (rate 8,000 to 192,000 Hz, 1 to 8 channels).
//
// Failures to find the device throw AudioRecordingError::microphoneNotFound;
// everything else is logged and repaired.
//
// The listener registration is confirmed only by a removal that succeeded: a
// failed removal keeps it marked and every later removal (tear-down,
// reconnection, destruction) tries again. A notification that arrives after
// the manager has gone, even one the hardware still delivers after a failed
// removal, reaches nothing: the listener holds only a weak token.
//
// Threads: one caller at a time (the recorder's queue); the listener runs on
// the hardware's notification thread and reads `inputDeviceID` from there.
class AudioDeviceManager {
 public:
  AudioDeviceManager(std::string microphoneUniqueId, AudioHardware& hardware);
  ~AudioDeviceManager();
  AudioDeviceManager(const AudioDeviceManager&) = delete;
  AudioDeviceManager& operator=(const AudioDeviceManager&) = delete;

  // The resolved device; 0 until a lookup has succeeded.
  AudioDeviceID inputDeviceID() const { return inputDeviceID_.load(); }
  bool isListenerRegistered() const { return isListenerRegistered_; }
  const std::string& microphoneUniqueId() const { return microphoneUniqueId_; }
  void setDelegate(std::weak_ptr<AudioDeviceManagerDelegate> delegate);

  // Stores the id of the live input device whose unique id is `uniqueID`
  // (exact match). Throws microphoneNotFound, keeping the previous id.
  void getInputDeviceID(const std::string& uniqueID);
  void setupDeviceDisconnectionListener();
  void removeDeviceDisconnectionListener();
  // Removes the listener, looks the device up again by the chosen unique id
  // and listens to it. Throws the lookup's error.
  void tryToReconnectDevice();
  // The device's input format, repaired; a format built from the nominal rate
  // when the device reports none. Throws microphoneNotFound before a lookup.
  AudioStreamFormat getDeviceStreamFormat();
  // Packed 16-bit PCM at the device's nominal rate (44,100 Hz when unusable)
  // with 1 or 2 channels.
  AudioStreamFormat createReliableFallbackFormat();
  // The device's input channels, 1 or 2 (more count as 2, an unusable count
  // as 1); nothing when they cannot be read.
  std::optional<std::uint32_t> getDeviceChannelCount();

 private:
  // What the hardware's listener reaches: the manager while it lives. The
  // listener holds it weakly and keeps `mutex` for its whole run, and the
  // destructor clears `manager` under `mutex`.
  struct ListenerContext {
    std::mutex mutex;
    AudioDeviceManager* manager = nullptr;
    std::weak_ptr<AudioDeviceManagerDelegate> delegate;
  };

  static void deviceAliveListener(const std::weak_ptr<ListenerContext>& context);
  static AudioStreamFormat validateAndFixDeviceFormat(AudioStreamFormat format);
  static AudioStreamFormat standardizeToPCM(const AudioStreamFormat& format,
                                            std::uint32_t originalFlags,
                                            const std::string& reason);

  AudioHardware& hardware_;
  const std::string microphoneUniqueId_;
  std::atomic<AudioDeviceID> inputDeviceID_{0};
  bool isListenerRegistered_ = false;
  AudioHardware::ListenerToken listenerToken_ = 0;
  std::shared_ptr<ListenerContext> listenerContext_;
};

}  // namespace quendix
