#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/XcbProperties.h"

namespace quendix::x11 {
namespace {

using namespace std::string_view_literals;

TEST(XcbPropertiesTest, TheWindowClassIsTheSecondNulEndedName) {
  struct Case {
    const char* name;
    std::string_view wmClass;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"instance and class", "xterm\0XTerm\0"sv, "XTerm"},
      {"class without its closing NUL", "xterm\0XTerm"sv, "XTerm"},
      {"an empty instance", "\0Files\0"sv, "Files"},
      {"text after the class", "a\0B\0junk"sv, "B"},
      {"an empty class", "xterm\0\0"sv, std::nullopt},
      {"only an instance", "xterm\0"sv, std::nullopt},
      {"no NUL at all", "xterm"sv, std::nullopt},
      {"nothing", ""sv, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(windowClass(c.wmClass), c.expected) << c.name;
}

}  // namespace
}  // namespace quendix::x11
