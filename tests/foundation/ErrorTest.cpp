#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/Error.h"

namespace quendix {
namespace {

TEST(Error, CarriesDescriptionAndRecoverySuggestion) {
  Error plain("Upload failed");
  EXPECT_EQ(plain.errorDescription(), "Upload failed");
  EXPECT_STREQ(plain.what(), "Upload failed");
  EXPECT_FALSE(plain.recoverySuggestion());

  Error withHint("No network", "Check your connection and try again.");
  EXPECT_EQ(withHint.recoverySuggestion(), "Check your connection and try again.");
}

TEST(Error, TextOfACaughtFailure) {
  struct Case {
    std::exception_ptr error;
    std::string description;
    std::optional<std::string> recovery;
  };
  const Case cases[] = {
      {std::make_exception_ptr(Error("No network", "Try again.")), "No network", "Try again."},
      {std::make_exception_ptr(std::runtime_error("disk full")), "disk full", std::nullopt},
      {std::make_exception_ptr(42), "Unknown error", std::nullopt},
      {nullptr, "Unknown error", std::nullopt},
  };
  for (const auto& c : cases) {
    const ErrorText text = errorText(c.error);
    EXPECT_EQ(text.description, c.description);
    EXPECT_EQ(text.recovery, c.recovery);
    EXPECT_EQ(localizedDescription(c.error), c.description);
  }
}

}  // namespace
}  // namespace quendix
