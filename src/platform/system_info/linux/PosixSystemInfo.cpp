#include "platform/system_info/linux/PosixSystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace quendix {

namespace {

std::optional<std::string> readTrimmed(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

PosixSystemInfo::PosixSystemInfo(std::filesystem::path dmiFolder)
    : dmiFolder_(std::move(dmiFolder)) {}

std::string PosixSystemInfo::fullUserName() const {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return {};
  }
  std::string gecos = found->pw_gecos ? found->pw_gecos : "";
  gecos = gecos.substr(0, gecos.find(','));
  if (!gecos.empty()) return gecos;
  return found->pw_name ? found->pw_name : "";
}

std::optional<std::string> PosixSystemInfo::machineModel() const {
  auto name = readTrimmed(dmiFolder_ / "product_name");
  if (auto vendor = readTrimmed(dmiFolder_ / "sys_vendor"); vendor && *vendor == "LENOVO") {
    if (auto version = readTrimmed(dmiFolder_ / "product_version"); version && !version->empty()) {
      return version;
    }
  }
  return name;
}

}  // namespace quendix
