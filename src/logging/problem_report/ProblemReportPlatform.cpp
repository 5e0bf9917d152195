#include "logging/problem_report/ProblemReportPlatform.h"

#include <sys/utsname.h>

#include <cctype>
#include <fstream>

#include "foundation/AppBuildInfo.h"

namespace quendix {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string hardwareIdentifier() {
  std::ifstream in("/sys/class/dmi/id/product_name");
  std::string name;
  std::getline(in, name);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

const char* buildArchitecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "i386";
#else
  return "unknown";
#endif
}

}  // namespace

std::string deviceModelName(std::string_view identifier) {
  static constexpr std::pair<std::string_view, std::string_view> kFamilies[] = {
      {"MacBookPro", "MacBook Pro"}, {"MacBookAir", "MacBook Air"},
      {"MacBook", "MacBook"},        {"iMac", "iMac"},
      {"Macmini", "Mac mini"},       {"MacPro", "Mac Pro"},
  };
  for (const auto& [prefix, name] : kFamilies) {
    if (startsWith(identifier, prefix)) return std::string(name);
  }
  if (identifier.find("Mac") != std::string_view::npos) return "Mac Studio";
  return identifier.empty() ? "PC" : std::string(identifier);
}

std::string deviceModelName() {
  return deviceModelName(hardwareIdentifier());
}

std::string osVersionFromRelease(std::string_view release) {
  int parts[3] = {0, 0, 0};
  std::size_t at = 0;
  int count = 0;
  while (count < 3 && at < release.size() &&
         std::isdigit(static_cast<unsigned char>(release[at]))) {
    int value = 0;
    while (at < release.size() && std::isdigit(static_cast<unsigned char>(release[at]))) {
      value = value * 10 + (release[at] - '0');
      ++at;
    }
    parts[count++] = value;
    if (at < release.size() && release[at] == '.') {
      ++at;
    } else {
      break;
    }
  }
  if (count == 0) return {};
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

json::Json platformDetails() {
  json::Json details = json::Json::object();
  details["app_version"] = AppBuildInfo::version();
  if (const auto build = AppBuildInfo::buildNumber()) details["build_number"] = *build;
  utsname system{};
  if (::uname(&system) == 0) {
    if (const auto version = osVersionFromRelease(system.release); !version.empty()) {
      details["os_version"] = version;
    }
  }
  details["architecture"] = buildArchitecture();
  details["device_model"] = deviceModelName();
  return details;
}

}  // namespace quendix
