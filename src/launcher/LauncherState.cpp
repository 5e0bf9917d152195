#include "launcher/LauncherState.h"

#include <cmath>
#include <cstdio>

#include "launcher/LauncherTexts.h"

namespace quendix::launcher {

std::string cleanedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\'') {
      out += "\u2019";
    } else {
      out += c;
    }
  }
  std::string result;
  for (std::size_t i = 0; i < out.size();) {
    if (out.compare(i, 3, "...") == 0) {
      result += "\u2026";
      i += 3;
    } else {
      result += out[i++];
    }
  }
  return result;
}

std::string byteCountText(std::int64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  while (true) {
    const int digits = unit >= 2 ? 2 : 0;
    const double scale = std::pow(10.0, digits);
    const double rounded = std::round(value * scale) / scale;
    if (rounded >= 1000.0 && unit + 1 < std::size(kUnits)) {
      value /= 1000.0;
      ++unit;
      continue;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, rounded);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text + " " + kUnits[unit];
  }
}

LauncherGate launcherGate(const GateInputs& inputs) {
  if (!inputs.appSignedIn && !inputs.authSignedIn) return LauncherGate::signedOut;
  return inputs.hasAgreedToRecording ? LauncherGate::ready : LauncherGate::setupIncomplete;
}

std::vector<LauncherSetupStep> launcherSetupSteps(const GateInputs& inputs) {
  const auto allowed = [&](const char* id) {
    const auto found = inputs.statuses.find(id);
    return found != inputs.statuses.end() && found->second == SetupStatus::allowed;
  };
  return {
      {"signedIn", "Signed in", inputs.email.value_or("Your Quendix account"), true, "Allow"},
      {"microphone", "Microphone", "So your voice is recorded", allowed("microphone"), "Allow"},
      {"screenRecording", "Screen Recording", "Required to record anything",
       allowed("screenRecording"), "Allow"},
      {"accessibility", "Accessibility", "Bring windows forward and resize them",
       allowed("accessibility"), "Allow"},
      {"inputMonitoring", "Input Monitoring", "Turn your clicks and typing into steps",
       allowed("inputMonitoring"), "Allow"},
      {"consent", "Recording consent", "Agree once to how recordings are used",
       inputs.hasAgreedToRecording, "Review"},
  };
}

namespace {

LauncherBannerModel permissionBanner(const std::string& id, const std::string& title,
                                     const std::string& message) {
  return {id, design::BannerKind::error, title, message, LauncherTexts::checkAgain};
}

}  // namespace

LauncherStateOutput launcherState(const StateInputs& in) {
  LauncherStateOutput out;
  const bool isDevice = in.mode == CaptureMode::device;
  out.sourcesDisabled = !in.screenRecordingGranted && !isDevice;

  std::vector<LauncherBannerModel> banners;
  std::optional<std::string> caption;
  using Texts = LauncherTexts;
  if (isDevice) {
    caption = in.deviceCaption;
  } else if (!in.screenRecordingGranted) {
    banners.push_back(
        permissionBanner("permission.screen", Texts::screenOffTitle, Texts::screenOffMessage));
    caption = Texts::screenOffCaption;
  } else if (!in.accessibilityTrusted) {
    banners.push_back(permissionBanner("permission.accessibility", Texts::accessibilityOffTitle,
                                       Texts::accessibilityOffMessage));
    caption = Texts::accessibilityOffCaption;
  } else if (!in.inputMonitoringGranted) {
    banners.push_back(
        permissionBanner("permission.input", Texts::inputOffTitle, Texts::inputOffMessage));
    caption = Texts::inputOffCaption;
  }

  if (in.updateRequired) {
    banners.insert(
        banners.begin(),
        LauncherBannerModel{
            "update", design::BannerKind::warning, "Quendix needs an update to record.",
            "The update installs on its own. You can watch its progress.", "Show update"});
    caption = "Update Quendix to record.";
  }

  for (const auto& job : in.uploads) {
    if (!job.isRunning) continue;
    const auto percent = static_cast<long long>(std::llround(job.progress * 100.0));
    out.uploadStrip = "Uploading " + job.shortName + " \u00B7 " + std::to_string(percent) + "%";
    break;
  }

  if (!in.online) {
    banners.push_back({"offline", design::BannerKind::info, "You\u2019re offline.",
                       "Connect to the internet to record.", std::nullopt});
    if (!caption) caption = "Connect to record.";
  }

  if (in.freeBytes) {
    const std::string title = "Only " + byteCountText(*in.freeBytes) + " free.";
    if (*in.freeBytes < kDiskBlockBytes) {
      banners.push_back(
          {"disk", design::BannerKind::warning, title, "Free up space to record.", std::nullopt});
      if (!caption) caption = "Free up space to record.";
    } else if (*in.freeBytes < kDiskWarnBytes) {
      banners.push_back({"disk", design::BannerKind::warning, title, "Long recordings may not fit.",
                         std::nullopt});
    }
  }

  for (const auto& banner : in.externalBanners) {
    if (banner.id != "forbidden") continue;
    banners.insert(banners.begin(), banner);
    if (!caption) caption = "Choose another workspace to record.";
  }
  for (const auto& banner : in.externalBanners) {
    if (banner.id != "forbidden") banners.insert(banners.begin(), banner);
  }

  const bool running = in.lifecycle != RecordingLifecycle::idle || in.startingDeviceRecording;
  if (running) caption = "A recording is already running.";

  out.banners = std::move(banners);
  out.startDisabledReason = std::move(caption);
  return out;
}

std::optional<std::string> deviceStartCaption(const DeviceCaptureAvailability& availability,
                                              const std::string& selectedDevice) {
  using Case = DeviceCaptureAvailability::Case;
  switch (availability.kind()) {
    case Case::needsUnlockOrTrust:
      return "Unlock your " + std::string(displayName(availability.deviceKind())) +
             " and tap Trust to record.";
    case Case::ready:
      if (!selectedDevice.empty()) return std::nullopt;
      return "Connect an iPhone or iPad to record.";
    case Case::searching:
    case Case::noDevice:
      return "Connect an iPhone or iPad to record.";
    case Case::cameraAccessDenied:
      return "Turn on camera access to record.";
  }
  return std::nullopt;
}

LauncherDeviceStatus deviceStatus(const DeviceCaptureAvailability& availability) {
  using Case = DeviceCaptureAvailability::Case;
  const auto hint = availability.launcherHintText();
  const std::optional<std::string> cleanHint =
      hint ? std::optional<std::string>(cleanedText(*hint)) : std::nullopt;
  switch (availability.kind()) {
    case Case::ready:
      return LauncherDeviceStatus::ready();
    case Case::searching:
      return LauncherDeviceStatus::searching(availability.launcherStatusText());
    case Case::needsUnlockOrTrust:
      return LauncherDeviceStatus::problem({"device.trust", design::BannerKind::warning,
                                            availability.launcherStatusText(), cleanHint,
                                            std::nullopt});
    case Case::noDevice:
      return LauncherDeviceStatus::problem({"device.none", design::BannerKind::info,
                                            availability.launcherStatusText(), cleanHint,
                                            std::nullopt});
    case Case::cameraAccessDenied:
      return LauncherDeviceStatus::problem(
          {"device.camera", design::BannerKind::error, "Camera access is off",
           cleanHint.value_or(availability.launcherStatusText()), LauncherTexts::checkAgain});
  }
  return LauncherDeviceStatus::ready();
}

}  // namespace quendix::launcher
