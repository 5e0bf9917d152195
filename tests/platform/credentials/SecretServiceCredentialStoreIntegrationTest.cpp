#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/credentials/CredentialStoreContract.h"
#include "platform/credentials/linux/SecretServiceCredentialStore.h"

// Runs against the Secret Service of the private session bus that
// scripts/with-test-env.sh starts (gnome-keyring, its in-memory "session"
// collection, since a headless keyring has no default one).

namespace quendix::test {
namespace {

bool haveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address != nullptr && *address != '\0';
}

std::shared_ptr<CredentialStore> sessionStore() {
  if (!haveSessionBus()) return nullptr;
  return std::make_shared<SecretServiceCredentialStore>(
      SecretServiceCredentialStore::Settings{"session"});
}

INSTANTIATE_TEST_SUITE_P(SecretService, CredentialStoreContract,
                         ::testing::Values(CredentialStoreFactory{"SessionCollection",
                                                                  sessionStore}),
                         [](const auto& info) { return info.param.name; });

TEST(SecretServiceCredentialStore, CollectionThatDoesNotExistRefusesToStore) {
  if (!haveSessionBus()) GTEST_SKIP() << "no session bus";
  SecretServiceCredentialStore store(
      SecretServiceCredentialStore::Settings{"quendix-no-such-collection"});
  const CredentialItemKey key{"com.quendix.recorder.missing", "quendix.accessToken"};
  EXPECT_EQ(store.add(key, {'t'}), CredentialStatus::storeUnavailable);
  CredentialStore::Bytes out;
  EXPECT_EQ(store.copy(key, out), CredentialStatus::itemNotFound);
  EXPECT_EQ(store.remove(key, CredentialStore::RemoveMode::standard),
            CredentialStatus::itemNotFound);
}

// A fresh process (the death-test child re-runs the binary) whose session
// bus address leads nowhere: every operation answers storeUnavailable and
// nothing is written anywhere else.
TEST(SecretServiceCredentialStoreDeathTest, NoSecretServiceAnswersUnavailable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto probe = [] {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quendix-bus", 1);
    SecretServiceCredentialStore store(SecretServiceCredentialStore::Settings{"session"});
    const CredentialItemKey key{"com.quendix.recorder.nobus", "quendix.accessToken"};
    CredentialStore::Bytes out;
    const bool ok = store.add(key, {'t'}) == CredentialStatus::storeUnavailable &&
                    store.update(key, {'t'}) == CredentialStatus::storeUnavailable &&
                    store.copy(key, out) == CredentialStatus::storeUnavailable &&
                    store.remove(key, CredentialStore::RemoveMode::standard) ==
                        CredentialStatus::storeUnavailable;
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(probe(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quendix::test
