#include "foundation/Error.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quendix
