#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/KeychainService.h"
#include "platform/credentials/fake/InMemoryCredentialStore.h"
#include "support/LogCapture.h"

namespace quendix::test {
namespace {

using Op = InMemoryCredentialStore::Operation;
using Kind = KeychainService::KeychainError::Kind;

constexpr const char* kKey = KeychainService::kAccessTokenKey;

class KeychainServiceTest : public ::testing::Test {
 protected:
  CredentialItemKey item(const std::string& account) const {
    return {"com.quendix.recorder", account};
  }
  void put(const std::string& account, const std::string& text) {
    store_->put(item(account), CredentialStore::Bytes(text.begin(), text.end()));
  }
  std::optional<std::string> stored(const std::string& account) const {
    auto bytes = store_->peek(item(account));
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  }

  LogCapture logs_;
  std::shared_ptr<InMemoryCredentialStore> store_ = std::make_shared<InMemoryCredentialStore>();
  KeychainService keychain_{store_};
};

// One outcome of one operation: what it returns or throws, what it logs.
struct OutcomeCase {
  OutcomeCase(const char* name, std::function<void(InMemoryCredentialStore&)> arrange,
              std::function<std::string(KeychainService&)> act, std::optional<Kind> thrown,
              std::int32_t status = 0, std::optional<std::string> result = std::nullopt,
              std::vector<std::string> logged = {})
      : name(name),
        arrange(std::move(arrange)),
        act(std::move(act)),
        thrown(thrown),
        status(status),
        result(std::move(result)),
        logged(std::move(logged)) {}

  const char* name;
  std::function<void(InMemoryCredentialStore&)> arrange;
  std::function<std::string(KeychainService&)> act;  // what the operation gave back
  std::optional<Kind> thrown;
  std::int32_t status;
  std::optional<std::string> result;
  std::vector<std::string> logged;
};

TEST_F(KeychainServiceTest, OutcomesOfEachOperation) {
  const auto load = [](KeychainService& k) { return k.loadString(kKey); };
  const auto save = [](std::string text) {
    return [text](KeychainService& k) {
      k.saveString(text, kKey);
      return k.loadString(kKey);
    };
  };
  const auto remove = [](KeychainService& k) {
    k.deleteItem(kKey);
    return std::string("deleted");
  };
  const CredentialItemKey key{"com.quendix.recorder", kKey};
  const auto withItem = [key](std::string text) {
    return [key, text](InMemoryCredentialStore& s) {
      s.put(key, CredentialStore::Bytes(text.begin(), text.end()));
    };
  };

  const std::vector<OutcomeCase> cases = {
      {"load of a missing item is not found, never a status", [](auto&) {}, load,
       Kind::itemNotFound},
      {"load failing otherwise carries the store's status",
       [](auto& s) { s.script(Op::copy, kKey, CredentialStatus::storeFailure); }, load,
       Kind::unexpectedStatus, -2070},
      {"load of a locked item carries interaction-not-allowed",
       [key](auto& s) {
         s.put(key, {'t'});
         s.setLocked(key, true);
       },
       load, Kind::unexpectedStatus, -25308},
      {"load of bytes that are not UTF-8", withItem("\xC3\x28"), load, Kind::invalidItemFormat},
      {"empty text is stored and loads back empty", [](auto&) {}, save(""), std::nullopt, 0,
       std::string()},
      {"save replaces an existing item in place", withItem("old"), save("new"), std::nullopt, 0,
       std::string("new")},
      {"save whose update fails otherwise tries no add",
       [](auto& s) { s.script(Op::update, kKey, CredentialStatus::storeUnavailable); }, save("t"),
       Kind::unexpectedStatus, -25291},
      {"save whose add fails carries the add's status",
       [](auto& s) { s.script(Op::add, kKey, CredentialStatus::storeUnavailable); }, save("t"),
       Kind::unexpectedStatus, -25291},
      {"an item appearing between update and add is replaced",
       [](auto& s) { s.script(Op::add, kKey, CredentialStatus::duplicateItem); }, save("t"),
       std::nullopt, 0, std::string("t")},
      {"the second add failing is logged with its status",
       [](auto& s) {
         s.script(Op::add, kKey, CredentialStatus::duplicateItem);
         s.script(Op::add, kKey, CredentialStatus::storeFailure);
       },
       save("t"),
       Kind::unexpectedStatus,
       -2070,
       std::nullopt,
       {"Failed to add keyring item after delete, status: -2070"}},
      {"delete of a missing item succeeds", [](auto&) {}, remove, std::nullopt, 0,
       std::string("deleted")},
      {"delete failing otherwise throws its status",
       [key](auto& s) {
         s.put(key, {'t'});
         s.script(Op::remove, kKey, CredentialStatus::storeFailure);
       },
       remove, Kind::unexpectedStatus, -2070},
      {"delete of a locked item falls back and succeeds",
       [key](auto& s) {
         s.put(key, {'t'});
         s.setLocked(key, true, /*lockedDeletable=*/true);
       },
       remove,
       std::nullopt,
       0,
       std::string("deleted"),
       {"Keyring item 'quendix.accessToken' requires user interaction to delete, attempting "
        "alternative method",
        "Successfully deleted keyring item 'quendix.accessToken' on retry"}},
      {"delete of a locked item that stays never throws",
       [key](auto& s) {
         s.put(key, {'t'});
         s.setLocked(key, true, /*lockedDeletable=*/false);
       },
       remove,
       std::nullopt,
       0,
       std::string("deleted"),
       {"Could not delete keyring item 'quendix.accessToken' (status: -2070), will be "
        "overwritten on next save"}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture logs;
    auto store = std::make_shared<InMemoryCredentialStore>();
    c.arrange(*store);
    KeychainService keychain(store);
    std::optional<std::string> result;
    std::optional<Kind> thrown;
    std::int32_t status = 0;
    try {
      result = c.act(keychain);
    } catch (const KeychainService::KeychainError& e) {
      thrown = e.kind();
      status = e.status();
    }
    EXPECT_EQ(thrown, c.thrown);
    EXPECT_EQ(status, c.status);
    if (c.result) {
      EXPECT_EQ(result, c.result);
    }
    for (const auto& line : c.logged) EXPECT_EQ(logs.count(line), 1u) << line;
  }
}

TEST_F(KeychainServiceTest, SaveOfTextThatIsNotUtf8WritesNothing) {
  try {
    keychain_.saveString("\xFF\xFE", kKey);
    FAIL() << "expected invalidItemFormat";
  } catch (const KeychainService::KeychainError& e) {
    EXPECT_EQ(e.kind(), Kind::invalidItemFormat);
    EXPECT_STREQ(e.what(), "invalidItemFormat");
  }
  EXPECT_TRUE(store_->calls().empty());
}

TEST_F(KeychainServiceTest, ClearAllGoesOnAfterAFailureInItsOrder) {
  for (const char* account : {KeychainService::kAccessTokenKey, KeychainService::kUserIdKey,
                              KeychainService::kRefreshTokenKey, KeychainService::kUserEmailKey}) {
    put(account, "value");
  }
  store_->script(Op::remove, KeychainService::kUserIdKey, CredentialStatus::storeFailure);

  keychain_.clearAllSecrets();

  std::vector<std::string> order;
  for (const auto& call : store_->calls()) order.push_back(call.key.account);
  EXPECT_EQ(order, (std::vector<std::string>{"quendix.accessToken", "quendix.userId",
                                             "quendix.refreshToken", "quendix.userEmail"}));
  EXPECT_EQ(logs_.count("Failed to delete user ID: unexpectedStatus(-2070)"), 1u);
  EXPECT_FALSE(stored(KeychainService::kAccessTokenKey));
  EXPECT_TRUE(stored(KeychainService::kUserIdKey));
  EXPECT_FALSE(stored(KeychainService::kRefreshTokenKey));
  EXPECT_FALSE(stored(KeychainService::kUserEmailKey));
  EXPECT_EQ(logs_.count("Keyring cleanup completed"), 1u);
}

TEST_F(KeychainServiceTest, ClearAllOnAnEmptyStoreLogsOnlyCompletion) {
  keychain_.clearAllSecrets();
  const auto lines = logs_.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Keyring cleanup completed"), std::string::npos);
}

TEST_F(KeychainServiceTest, EveryOperationAddressesTheProgramsItemsWhateverServiceItWasGiven) {
  KeychainService unnamed(store_, "");
  unnamed.saveString("t", kKey);
  EXPECT_EQ(keychain_.loadString(kKey), "t");
  EXPECT_EQ(unnamed.serviceName(), "com.quendix.recorder");
}

}  // namespace
}  // namespace quendix::test
