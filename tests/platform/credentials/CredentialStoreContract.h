#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/credentials/CredentialStore.h"

namespace quendix::test {

// The behaviour every credential store shares, run over each backend:
// instantiate it with a factory that gives a fresh, empty store and a
// service name of its own, so runs never see each other's items.
struct CredentialStoreFactory {
  std::string name;
  std::function<std::shared_ptr<CredentialStore>()> make;
};

inline std::ostream& operator<<(std::ostream& out, const CredentialStoreFactory& factory) {
  return out << factory.name;
}

class CredentialStoreContract : public ::testing::TestWithParam<CredentialStoreFactory> {
 protected:
  void SetUp() override {
    store_ = GetParam().make();
    if (!store_) GTEST_SKIP() << GetParam().name << " cannot be reached here";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    key_ = {std::string("com.quendix.recorder.contract.") + info->name() + "." +
                std::to_string(::getpid()),
            "quendix.accessToken"};
  }
  void TearDown() override {
    if (store_) {
      store_->remove(key_, CredentialStore::RemoveMode::standard);
      store_->remove(otherKey(), CredentialStore::RemoveMode::standard);
    }
  }
  CredentialItemKey otherKey() const { return {key_.service, "quendix.userId"}; }
  static CredentialStore::Bytes bytes(const std::string& text) {
    return CredentialStore::Bytes(text.begin(), text.end());
  }

  std::shared_ptr<CredentialStore> store_;
  CredentialItemKey key_;
};

TEST_P(CredentialStoreContract, MissingItemAnswersNotFoundToEveryOperationButAdd) {
  CredentialStore::Bytes out = bytes("untouched");
  EXPECT_EQ(store_->copy(key_, out), CredentialStatus::itemNotFound);
  EXPECT_EQ(out, bytes("untouched"));
  EXPECT_EQ(store_->update(key_, bytes("x")), CredentialStatus::itemNotFound);
  EXPECT_EQ(store_->remove(key_, CredentialStore::RemoveMode::standard),
            CredentialStatus::itemNotFound);
  // update never creates
  EXPECT_EQ(store_->copy(key_, out), CredentialStatus::itemNotFound);
}

TEST_P(CredentialStoreContract, AddCopyUpdateRemoveRoundTrip) {
  ASSERT_EQ(store_->add(key_, bytes("first token")), CredentialStatus::success);
  EXPECT_EQ(store_->add(key_, bytes("second")), CredentialStatus::duplicateItem);

  CredentialStore::Bytes out;
  ASSERT_EQ(store_->copy(key_, out), CredentialStatus::success);
  EXPECT_EQ(out, bytes("first token"));

  ASSERT_EQ(store_->update(key_, bytes("replaced \xC3\xA9")), CredentialStatus::success);
  ASSERT_EQ(store_->copy(key_, out), CredentialStatus::success);
  EXPECT_EQ(out, bytes("replaced \xC3\xA9"));

  EXPECT_EQ(store_->remove(key_, CredentialStore::RemoveMode::standard), CredentialStatus::success);
  EXPECT_EQ(store_->copy(key_, out), CredentialStatus::itemNotFound);
}

TEST_P(CredentialStoreContract, EmptyValueIsStoredAsAnItemWithNoBytes) {
  ASSERT_EQ(store_->add(key_, {}), CredentialStatus::success);
  CredentialStore::Bytes out = bytes("not empty");
  ASSERT_EQ(store_->copy(key_, out), CredentialStatus::success);
  EXPECT_TRUE(out.empty());
}

TEST_P(CredentialStoreContract, AccountsOfOneServiceAreSeparateItems) {
  ASSERT_EQ(store_->add(key_, bytes("token")), CredentialStatus::success);
  ASSERT_EQ(store_->add(otherKey(), bytes("user-1")), CredentialStatus::success);
  ASSERT_EQ(store_->remove(key_, CredentialStore::RemoveMode::standard), CredentialStatus::success);
  CredentialStore::Bytes out;
  ASSERT_EQ(store_->copy(otherKey(), out), CredentialStatus::success);
  EXPECT_EQ(out, bytes("user-1"));
}

}  // namespace quendix::test
