#include <gtest/gtest.h>

#include "platform/credentials/CredentialStoreContract.h"
#include "platform/credentials/fake/InMemoryCredentialStore.h"

namespace quendix::test {
namespace {

INSTANTIATE_TEST_SUITE_P(InMemory, CredentialStoreContract,
                         ::testing::Values(CredentialStoreFactory{
                             "InMemory",
                             [] { return std::make_shared<InMemoryCredentialStore>(); }}),
                         [](const auto& info) { return info.param.name; });

using Op = InMemoryCredentialStore::Operation;

TEST(InMemoryCredentialStore, ScriptedStatusReplacesTheOperationForItsCountOnly) {
  InMemoryCredentialStore store;
  const CredentialItemKey key{"svc", "quendix.userId"};
  store.script(Op::add, "quendix.userId", CredentialStatus::storeUnavailable, 2);
  EXPECT_EQ(store.add(key, {1}), CredentialStatus::storeUnavailable);
  EXPECT_EQ(store.add(key, {1}), CredentialStatus::storeUnavailable);
  EXPECT_EQ(store.itemCount(), 0u);
  EXPECT_EQ(store.add(key, {1}), CredentialStatus::success);
  // A script for another account does not apply.
  store.script(Op::copy, "quendix.accessToken", CredentialStatus::storeFailure,
               InMemoryCredentialStore::kAlways);
  CredentialStore::Bytes out;
  EXPECT_EQ(store.copy(key, out), CredentialStatus::success);
  EXPECT_EQ(store.calls().size(), 4u);
}

TEST(InMemoryCredentialStore, LockedItemRefusesWithoutPromptingAndFallbackDeleteObeysTheLock) {
  InMemoryCredentialStore store;
  const CredentialItemKey key{"svc", "a"};
  store.put(key, {7});
  store.setLocked(key, true, /*lockedDeletable=*/false);
  CredentialStore::Bytes out;
  EXPECT_EQ(store.copy(key, out), CredentialStatus::interactionNotAllowed);
  EXPECT_EQ(store.update(key, {8}), CredentialStatus::interactionNotAllowed);
  EXPECT_EQ(store.remove(key, CredentialStore::RemoveMode::standard),
            CredentialStatus::interactionNotAllowed);
  EXPECT_EQ(store.remove(key, CredentialStore::RemoveMode::withoutInteraction),
            CredentialStatus::storeFailure);
  store.setLocked(key, true, /*lockedDeletable=*/true);
  EXPECT_EQ(store.remove(key, CredentialStore::RemoveMode::withoutInteraction),
            CredentialStatus::success);
  EXPECT_FALSE(store.peek(key));
}

}  // namespace
}  // namespace quendix::test
