#include "launcher/LauncherModel.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace quendix::launcher {

std::string_view rawValue(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::screen:
      return "screen";
    case CaptureMode::window:
      return "window";
    case CaptureMode::area:
      return "area";
    case CaptureMode::device:
      return "device";
  }
  return "screen";
}

std::optional<CaptureMode> captureMode(std::string_view raw) {
  for (const auto mode : kAllCaptureModes) {
    if (rawValue(mode) == raw) return mode;
  }
  return std::nullopt;
}

std::string captureModeTitle(CaptureMode mode) {
  switch (mode) {
    case CaptureMode::screen:
      return "Display";
    case CaptureMode::window:
      return "Window";
    case CaptureMode::area:
      return "Area";
    case CaptureMode::device:
      return "iPhone/iPad";
  }
  return {};
}

std::string captureModeAccessibilityLabel(CaptureMode mode) {
  return mode == CaptureMode::device ? "iPhone or iPad" : captureModeTitle(mode);
}

std::string PickerApp::frontWindowTitle() const {
  if (bestWindowID) {
    for (const auto& window : windows) {
      if (window.id == *bestWindowID) return window.title;
    }
  }
  return windows.empty() ? std::string() : windows.front().title;
}

void LevelMeterModel::setLevel(float value) {
  const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
  const float current = level.value();
  if (std::fabs(clamped - current) >= 0.04f || (clamped == 0.0f && current != 0.0f)) {
    level.set(clamped);
  }
}

LauncherModel::LauncherModel()
    : deviceStatus(LauncherDeviceStatus::searching("Looking for your iPhone or iPad\u2026")) {}

bool LauncherModel::microphoneIsOn() const {
  if (microphoneAccess.value() != DeviceAccess::granted) return false;
  return selectedMicrophone.value() != kMicrophoneOff;
}

bool LauncherModel::cameraIsOn() const {
  if (mode.value() == CaptureMode::device) return false;
  if (cameraAccess.value() != DeviceAccess::granted) return false;
  return selectedCamera.value() != kCameraOff;
}

bool LauncherModel::needsWindowChoice() const {
  if (mode.value() != CaptureMode::window) return false;
  if (window.value()) return false;
  return !windowsLoading.value();
}

void LauncherModel::chooseMode(CaptureMode chosen) {
  mode.set(chosen);
}

void LauncherModel::chooseDisplay(const std::string& id) {
  selectedDisplay.set(id);
}

void LauncherModel::chooseDevice(const std::string& id) {
  selectedDevice.set(id);
}

void LauncherModel::chooseMicrophone(const std::string& id) {
  selectedMicrophone.set(id);
}

void LauncherModel::chooseCamera(const std::string& id) {
  selectedCamera.set(id);
}

void LauncherModel::setSystemAudio(bool on) {
  systemAudioOn.set(on);
}

void LauncherModel::searchPicker(std::string query) {
  pickerQuery.set(std::move(query));
}

void LauncherModel::togglePickerApp(pid_t app) {
  auto expanded = pickerExpanded.value();
  if (!expanded.erase(app)) expanded.insert(app);
  pickerExpanded.set(expanded);
}

namespace {

std::string lowercased(std::string_view text) {
  auto unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

bool contains(const std::string& text, const std::string& key) {
  return lowercased(text).find(key) != std::string::npos;
}

}  // namespace

std::string pickerSearchKey(std::string_view query) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!query.empty() && isBlank(query.front())) query.remove_prefix(1);
  while (!query.empty() && isBlank(query.back())) query.remove_suffix(1);
  return lowercased(query);
}

PickerVisibleRows pickerVisibleRows(const std::vector<PickerApp>& apps,
                                    const std::optional<PickerLastUsed>& lastUsed,
                                    const std::string& query, const std::set<pid_t>& expanded) {
  const std::string key = pickerSearchKey(query);
  PickerVisibleRows rows;
  for (const auto& app : apps) {
    const bool nameMatches = key.empty() || contains(app.name, key);
    PickerVisibleApp entry;
    entry.app = app;
    for (const auto& window : app.windows) {
      if (nameMatches || contains(window.title, key)) entry.windows.push_back(window);
    }
    if (entry.windows.empty()) continue;
    entry.open = (!key.empty() && !nameMatches) || expanded.contains(app.id);
    rows.apps.push_back(std::move(entry));
  }
  // The typed text decides, so a search of spaces lists everything but still
  // counts as a search.
  rows.showsLastUsed = query.empty() && lastUsed.has_value() && !rows.apps.empty();
  return rows;
}

PickerVisibleRows pickerVisibleRows(const LauncherModel& model) {
  return pickerVisibleRows(model.pickerApps.value(), model.pickerLastUsed.value(),
                           model.pickerQuery.value(), model.pickerExpanded.value());
}

std::vector<std::uint32_t> pickerHighlightOrder(const PickerVisibleRows& rows,
                                                const std::optional<PickerLastUsed>& lastUsed) {
  std::vector<std::uint32_t> order;
  if (rows.showsLastUsed && lastUsed) order.push_back(lastUsed->windowID);
  for (const auto& entry : rows.apps) {
    if (entry.open) {
      for (const auto& window : entry.windows) {
        if (!window.isBlocked) order.push_back(window.id);
      }
    } else if (entry.app.bestWindowID) {
      order.push_back(*entry.app.bestWindowID);
    }
  }
  return order;
}

}  // namespace quendix::launcher
