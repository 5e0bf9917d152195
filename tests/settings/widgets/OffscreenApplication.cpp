#include "settings/widgets/QtTestMain.h"

// The offscreen QApplication of the whole widgets test program.
namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new quendix::test::QtProgramEnvironment("offscreen"));
}  // namespace
