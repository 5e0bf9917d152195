#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "design/Components.h"
#include "foundation/Published.h"
#include "launcher/OnScreenWindows.h"

namespace quendix::launcher {

// What is recorded. The raw values are also what the defaults keep.
enum class CaptureMode { screen, window, area, device };
inline constexpr CaptureMode kAllCaptureModes[] = {CaptureMode::screen, CaptureMode::window,
                                                   CaptureMode::area, CaptureMode::device};
std::string_view rawValue(CaptureMode mode);
// Exactly "screen", "window", "area" or "device"; nothing for anything else.
std::optional<CaptureMode> captureMode(std::string_view rawValue);
std::string captureModeTitle(CaptureMode mode);
std::string captureModeAccessibilityLabel(CaptureMode mode);

enum class LauncherGate { ready, signedOut, setupIncomplete };
enum class LauncherPage { main, picker };
enum class DeviceAccess { granted, notDetermined, denied };
enum class PickerAccess { ok, screenRecordingOff, accessibilityOff };

struct LauncherBannerModel {
  std::string id;
  design::BannerKind kind = design::BannerKind::info;
  std::string title;
  std::optional<std::string> message;
  std::optional<std::string> actionTitle;

  bool operator==(const LauncherBannerModel&) const = default;
};

// The state of the phone or tablet card.
struct LauncherDeviceStatus {
  enum class Kind { searching, problem, ready };
  Kind kind = Kind::searching;
  // searching: the caption; problem: the banner.
  std::string caption;
  std::optional<LauncherBannerModel> banner;

  static LauncherDeviceStatus searching(std::string caption) {
    return {Kind::searching, std::move(caption), std::nullopt};
  }
  static LauncherDeviceStatus problem(LauncherBannerModel banner) {
    return {Kind::problem, {}, std::move(banner)};
  }
  static LauncherDeviceStatus ready() { return {Kind::ready, {}, std::nullopt}; }

  bool operator==(const LauncherDeviceStatus&) const = default;
};

struct LauncherSetupStep {
  std::string id;
  std::string title;
  std::string detail;
  bool isDone = false;
  std::string actionTitle;

  bool operator==(const LauncherSetupStep&) const = default;
};

// A row of the display, device, microphone or camera menu.
struct LauncherOption {
  std::string id;
  std::string title;
  std::optional<std::string> detail;

  bool operator==(const LauncherOption&) const = default;
};

struct LauncherWindowCard {
  std::uint32_t id = 0;
  std::string appName;
  std::string title;
  std::string sizeText;
  AppIcon icon;
  // Picked by the user in the picker (then in front and outlined), not put
  // there by the launcher itself.
  bool isChosen = false;

  // The application's name and icon are not compared.
  bool operator==(const LauncherWindowCard& other) const {
    return id == other.id && title == other.title && sizeText == other.sizeText &&
           isChosen == other.isChosen;
  }
};

struct PickerWindow {
  std::uint32_t id = 0;
  std::string title;
  std::string sizeText;
  std::optional<std::string> tag;
  bool isBlocked = false;

  bool operator==(const PickerWindow&) const = default;
};

struct PickerApp {
  pid_t id = 0;
  std::string name;
  AppIcon icon;
  std::vector<PickerWindow> windows;
  std::optional<std::uint32_t> bestWindowID;

  // The title of the best window, else of the first, else "".
  std::string frontWindowTitle() const;

  // The name and icon are not compared.
  bool operator==(const PickerApp& other) const {
    return id == other.id && windows == other.windows && bestWindowID == other.bestWindowID;
  }
};

struct PickerLastUsed {
  std::uint32_t windowID = 0;
  std::string title;
  std::string appName;
  std::string sizeText;
  bool sameSize = false;
  AppIcon icon;

  bool operator==(const PickerLastUsed& other) const {
    return windowID == other.windowID && sizeText == other.sizeText;
  }
};

// One entry of a pop-up menu of the launcher.
struct MenuEntry {
  std::string title;
  bool isChecked = false;
  bool isEnabled = true;
  std::optional<std::string> toolTip;
  bool isSeparator = false;
  std::optional<std::string> detail;
  bool isDestructive = false;
  bool isHeader = false;
  std::function<void()> action;
  // An entry with a submenu opens it instead of acting.
  std::vector<MenuEntry> submenu;

  static MenuEntry separator() {
    MenuEntry entry;
    entry.isSeparator = true;
    return entry;
  }
};

// The live microphone level drawn by the microphone row. Main thread.
class LevelMeterModel {
 public:
  Published<float> level{0.0f};
  // Clamps to 0…1; publishes only a change of at least 0.04 or a drop to 0.
  void setLevel(float value);
};

// The camera preview the camera row draws; made by the sources' port.
class CameraPreviewSession {
 public:
  virtual ~CameraPreviewSession() = default;
  virtual bool isActive() const = 0;
};

// The views' callbacks; the controller fills them once. Main thread.
struct LauncherActions {
  std::function<void()> start = [] {};
  std::function<void(std::uint32_t)> chooseWindow = [](std::uint32_t) {};
  std::function<void()> openPicker = [] {};
  std::function<void()> closePicker = [] {};
  std::function<void()> selectArea = [] {};
  std::function<void()> signIn = [] {};
  std::function<void()> finishSetup = [] {};
  std::function<void(const std::string&)> setupStep = [](const std::string&) {};
  std::function<void()> allowMicrophone = [] {};
  std::function<void()> allowCamera = [] {};
  std::function<void()> allowAccessibility = [] {};
  std::function<void()> openScreenRecordingSettings = [] {};
  std::function<void(const std::string&)> bannerAction = [](const std::string&) {};
  std::function<void()> retryWorkspaces = [] {};
  std::function<std::vector<MenuEntry>()> workspaceMenu = [] { return std::vector<MenuEntry>{}; };
  std::function<void()> showUpload = [] {};
  std::function<void()> openSettings = [] {};
  std::function<void()> openHelp = [] {};
  std::function<std::optional<std::vector<MenuEntry>>()> moreMenu = [] {
    return std::optional<std::vector<MenuEntry>>{};
  };
  std::function<void()> close = [] {};
};

inline constexpr std::string_view kMicrophoneOff = "off";
inline constexpr std::string_view kCameraOff = "off";

// The launcher's observable state: one object for the life of the program.
// The controller writes the fields; the views read them and make the user's
// own choices through the intents below.
//
// Threads: main thread only. Setting a field notifies its subscribers at
// once, on that thread, equal value or not.
class LauncherModel {
 public:
  LauncherModel();

  Published<LauncherGate> gate{LauncherGate::ready};
  Published<LauncherPage> page{LauncherPage::main};
  Published<std::vector<LauncherSetupStep>> setupSteps;
  Published<std::string> workspaceValue;
  Published<bool> workspaceLoading{false};
  Published<bool> workspaceFailed{false};
  Published<CaptureMode> mode{CaptureMode::screen};
  Published<bool> sourcesDisabled{false};
  Published<std::vector<LauncherOption>> displays;
  Published<std::string> selectedDisplay;
  Published<std::optional<std::string>> displayCaption;
  Published<std::optional<LauncherWindowCard>> window;
  Published<std::string> windowCaption;
  Published<bool> windowsLoading{false};
  Published<std::vector<PickerApp>> pickerApps;
  Published<std::optional<PickerLastUsed>> pickerLastUsed;
  Published<PickerAccess> pickerAccess{PickerAccess::ok};
  Published<std::string> pickerQuery;
  Published<std::set<pid_t>> pickerExpanded;
  Published<std::optional<std::uint32_t>> pickerHighlight;
  Published<std::optional<std::string>> areaSize;
  Published<std::string> areaCaption;
  Published<LauncherDeviceStatus> deviceStatus;
  Published<std::vector<LauncherOption>> devices;
  Published<std::string> selectedDevice;
  Published<std::string> deviceKindName{"iPhone"};
  Published<std::vector<LauncherOption>> microphones;
  Published<std::string> selectedMicrophone{std::string(kMicrophoneOff)};
  Published<DeviceAccess> microphoneAccess{DeviceAccess::granted};
  Published<std::optional<std::string>> microphoneCaption;
  LevelMeterModel micLevel;
  Published<std::vector<LauncherOption>> cameras;
  Published<std::string> selectedCamera{std::string(kCameraOff)};
  Published<DeviceAccess> cameraAccess{DeviceAccess::granted};
  Published<std::optional<std::string>> cameraCaption;
  Published<std::shared_ptr<CameraPreviewSession>> cameraSession;
  Published<bool> systemAudioSupported{true};
  Published<bool> systemAudioOn{false};
  Published<std::optional<std::string>> systemAudioCaption;
  Published<std::vector<LauncherBannerModel>> banners;
  Published<std::optional<std::string>> startDisabledReason;
  Published<bool> isStarting{false};
  Published<std::optional<std::string>> uploadStrip;
  Published<std::optional<std::string>> openShortcut{std::string("Alt+Shift+R")};
  LauncherActions actions;

  // Microphone access granted and a microphone chosen.
  bool microphoneIsOn() const;
  // Not in device mode, camera access granted and a camera chosen.
  bool cameraIsOn() const;
  // Window mode with no window and none being read: Start opens the picker.
  bool needsWindowChoice() const;

  // The user's own choices: the mode, the display, device, microphone and
  // camera menus, the app-sound switch, the picker's search and its open
  // applications.
  void chooseMode(CaptureMode chosen);
  void chooseDisplay(const std::string& id);
  void chooseDevice(const std::string& id);
  void chooseMicrophone(const std::string& id);
  void chooseCamera(const std::string& id);
  void setSystemAudio(bool on);
  void searchPicker(std::string query);
  // Shows the application's window rows in the picker, or hides them.
  void togglePickerApp(pid_t app);
};

// The picker's rows for a search, as the picker draws them and the arrow
// keys walk them.
struct PickerVisibleApp {
  PickerApp app;
  // The windows the search leaves, in the application's order.
  std::vector<PickerWindow> windows;
  // The window rows are shown.
  bool open = false;
};
struct PickerVisibleRows {
  // The "Last used" row is shown (only for an empty search as typed).
  bool showsLastUsed = false;
  std::vector<PickerVisibleApp> apps;
};

// The query as matched: spaces and tabs trimmed, lower-cased.
std::string pickerSearchKey(std::string_view query);
PickerVisibleRows pickerVisibleRows(const std::vector<PickerApp>& apps,
                                    const std::optional<PickerLastUsed>& lastUsed,
                                    const std::string& query, const std::set<pid_t>& expanded);
PickerVisibleRows pickerVisibleRows(const LauncherModel& model);
// The windows the arrow keys move through, in the picker's order: the last
// used one when its row shows, then per application its unblocked listed
// windows when open, else its best window.
std::vector<std::uint32_t> pickerHighlightOrder(const PickerVisibleRows& rows,
                                                const std::optional<PickerLastUsed>& lastUsed);

}  // namespace quendix::launcher
