#include "foundation/ThreadName.h"

#include <pthread.h>

#include <vector>

namespace quendix {
namespace {

constexpr std::size_t kMaxThreadName = 15;
constexpr std::string_view kOwnPrefix = "com.quendix.";

}  // namespace

std::string threadNameFor(std::string_view label) {
  if (label.starts_with(kOwnPrefix)) label.remove_prefix(kOwnPrefix.size());
  if (label.size() <= kMaxThreadName) return std::string(label);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = label.find('.', start);
    parts.push_back(label.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  std::string name;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (!parts[i].empty()) name += parts[i].front();
    name += '.';
  }
  name += parts.back();
  return name.substr(0, kMaxThreadName);
}

void nameCurrentThread(std::string_view label) {
  ::pthread_setname_np(::pthread_self(), threadNameFor(label).c_str());
}

}  // namespace quendix
