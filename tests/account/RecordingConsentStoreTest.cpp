#include <gtest/gtest.h>

#include "account/AccountTestSupport.h"
#include "account/FakeServiceEndpoints.h"
#include "account/RecordingConsentStore.h"
#include "api/APIError.h"

namespace quendix::test {
namespace {

using Store = RecordingConsentStore;
using Consent = RecordingServerConsent;

class RecordingConsentStoreTest : public AuthFixture {
 protected:
  RecordingConsentStoreTest() {
    changed_ = notifications_.observe(Store::kChangedNotification,
                                      [this](const Notification&) { ++posts_; });
    endpoints_.answerValidations(AuthServiceEndpoints::Result::success(true));
  }
  // Sends hold their store while they run and call the fakes of this
  // fixture: wait until none is left.
  ~RecordingConsentStoreTest() override {
    for (auto& store : stores_) {
      std::weak_ptr<Store> weak = store;
      store.reset();
      EXPECT_TRUE(loop_.runUntil([&] { return weak.expired(); }));
    }
  }

  std::shared_ptr<Store> makeStore() {
    auto store = Store::make({.defaults = defaults_.get(),
                              .notifications = &notifications_,
                              .auth = &auth_,
                              .userEndpoints = [this]() -> UserEndpoints* { return &user_; }});
    stores_.push_back(store);
    return store;
  }
  void seed(std::map<std::string, std::int64_t> agreements,
            std::map<std::string, std::int64_t> pending) {
    DefaultsValue::Dictionary a, p;
    for (auto& [k, v] : agreements) a.emplace(k, DefaultsValue(v));
    for (auto& [k, v] : pending) p.emplace(k, DefaultsValue(v));
    defaults_->set(Store::kAgreementsKey, a);
    defaults_->set(Store::kPendingSyncKey, p);
    defaults_->set(Store::kServerMigrationKey, true);
  }
  void signIn(const std::string& user) {
    ASSERT_TRUE(auth_.signIn("t-" + user, user, std::nullopt, std::nullopt));
  }

  AuthService auth_{dependencies()};
  FakeUserEndpoints user_;
  std::vector<std::shared_ptr<Store>> stores_;
  int posts_ = 0;
  Subscription changed_;
};

// The merge of the service's record S with the local agreement L and the
// pending change P (+p agree, -p withdraw), with nobody signed in, so no
// send follows.
TEST_F(RecordingConsentStoreTest, MergeTable) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> local = std::nullopt;
    std::int64_t pending;
    Consent server;
    std::optional<std::int64_t> localAfter = std::nullopt;
    std::int64_t pendingAfter;
    bool posted;
  };
  const auto agreed = Consent::agreed;
  const std::vector<Case> cases = {
      {.name = "nothing pending, service agreed",
       .local = 1,
       .pending = 0,
       .server = agreed(2),
       .localAfter = 2,
       .pendingAfter = 0,
       .posted = true},
      {.name = "nothing pending, service none",
       .local = 1,
       .pending = 0,
       .server = Consent::none(),
       .pendingAfter = 0,
       .posted = true},
      {.name = "nothing pending, same record",
       .local = 1,
       .pending = 0,
       .server = agreed(1),
       .localAfter = 1,
       .pendingAfter = 0,
       .posted = false},
      {.name = "nothing pending, agreed version 0",
       .pending = 0,
       .server = agreed(0),
       .localAfter = 0,
       .pendingAfter = 0,
       .posted = true},
      {.name = "agree pending, service caught up",
       .local = 1,
       .pending = 1,
       .server = agreed(1),
       .localAfter = 1,
       .pendingAfter = 0,
       .posted = true},
      {.name = "agree pending, service newer",
       .local = 1,
       .pending = 1,
       .server = agreed(3),
       .localAfter = 3,
       .pendingAfter = 0,
       .posted = true},
      {.name = "agree pending, service older",
       .pending = 2,
       .server = agreed(1),
       .localAfter = 2,
       .pendingAfter = 2,
       .posted = true},
      {.name = "agree pending, service none",
       .local = 1,
       .pending = 1,
       .server = Consent::none(),
       .localAfter = 1,
       .pendingAfter = 1,
       .posted = false},
      {.name = "agree pending, local larger",
       .local = 3,
       .pending = 2,
       .server = Consent::none(),
       .localAfter = 3,
       .pendingAfter = 2,
       .posted = false},
      {.name = "withdraw pending, newer agreement wins",
       .pending = -1,
       .server = agreed(2),
       .localAfter = 2,
       .pendingAfter = 0,
       .posted = true},
      {.name = "withdraw pending, same version agreed",
       .pending = -1,
       .server = agreed(1),
       .pendingAfter = -1,
       .posted = false},
      {.name = "withdraw pending, service none",
       .pending = -1,
       .server = Consent::none(),
       .pendingAfter = 0,
       .posted = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::int64_t> agreements;
    if (c.local) agreements["u"] = *c.local;
    std::map<std::string, std::int64_t> pending;
    if (c.pending) pending["u"] = c.pending;
    seed(agreements, pending);
    auto store = makeStore();
    posts_ = 0;
    store->applyServerConsent(c.server, "u");
    loop_.runPending();
    const auto all = store->agreements.value();
    EXPECT_EQ(all.contains("u") ? std::optional<std::int64_t>(all.at("u")) : std::nullopt,
              c.localAfter);
    EXPECT_EQ(store->pendingChange("u"), c.pendingAfter);
    EXPECT_EQ(posts_ > 0, c.posted);
    // What was merged is what is stored.
    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->agreements.value(), all);
  }
}

TEST_F(RecordingConsentStoreTest, FirstAgreementWhileSignedInIsSentAndConfirmed) {
  signIn("user-1");
  auto store = makeStore();
  user_.consentCall.answerAlways([] { return Consent::agreed(1); });
  posts_ = 0;
  store->setAgreed(true, std::string("user-1"));
  EXPECT_EQ(store->agreements.value().at("user-1"), 1);
  EXPECT_EQ(store->pendingChange("user-1"), 1);
  EXPECT_TRUE(defaults_->boolForKey(Store::kLegacyFlagKey));
  EXPECT_EQ(posts_, 1);
  ASSERT_TRUE(loop_.runUntil([&] { return store->pendingChange("user-1") == 0; }));
  EXPECT_EQ(user_.consentCall.calls(), std::vector<std::string>{"user-1 v1 agreed"});
  EXPECT_EQ(posts_, 1);
  EXPECT_TRUE(store->hasAgreed(std::string("user-1")));
}

TEST_F(RecordingConsentStoreTest, AgreementGivenWhileSignedOutBelongsToTheFirstUser) {
  auto store = makeStore();
  store->setAgreed(true, std::nullopt);
  EXPECT_EQ(defaults_->integerForKey(Store::kPendingKey), 1);
  EXPECT_TRUE(store->hasAgreed(std::string("")));
  signIn("user-1");
  store->attachPendingAgreement(std::string("user-1"));
  EXPECT_TRUE(store->hasAgreed(std::string("user-1")));
  EXPECT_FALSE(defaults_->object(Store::kPendingKey));
  EXPECT_EQ(store->pendingChange("user-1"), 1);
  loop_.runPending();
  EXPECT_TRUE(user_.consentCall.calls().empty());  // sent after the current-team answer
}

// The older single flag mirrors the last user handled; it must not hand an
// agreement to a user who never gave one.
TEST_F(RecordingConsentStoreTest, LegacyFlagIsNotGivenToAUserWhoDidNotAgree) {
  user_.consentCall.answerAlways([] { return Consent::agreed(1); });
  auto store = makeStore();
  signIn("user-A");
  store->setAgreed(true, std::string("user-A"));
  loop_.runPending();
  ASSERT_TRUE(defaults_->boolForKey(Store::kLegacyFlagKey));
  auth_.signOut();

  signIn("user-B");
  store->attachPendingAgreement(std::string("user-B"));
  EXPECT_FALSE(store->hasAgreed(std::string("user-B")));
  EXPECT_FALSE(defaults_->boolForKey(Store::kLegacyFlagKey));
}

TEST_F(RecordingConsentStoreTest, LegacyAgreementOfAnEarlierVersionIsCarriedOverOnce) {
  defaults_->set(Store::kLegacyFlagKey, true);
  auto store = makeStore();
  EXPECT_EQ(store->pendingVersion.value(), 1);
  signIn("user-1");
  store->attachPendingAgreement(std::string("user-1"));
  EXPECT_TRUE(store->hasAgreed(std::string("user-1")));
  auth_.signOut();
  signIn("user-2");
  store->attachPendingAgreement(std::string("user-2"));
  EXPECT_FALSE(store->hasAgreed(std::string("user-2")));
}

TEST_F(RecordingConsentStoreTest, OfflineWithdrawalStaysPendingAndWinsOverTheSameAgreement) {
  seed({{"user-1", 1}}, {});
  signIn("user-1");
  auto store = makeStore();
  user_.consentCall.answerAlways([]() -> Consent { throw APIError::timeout(); });
  store->setAgreed(false, std::string("user-1"));
  ASSERT_TRUE(loop_.runUntil(
      [&] { return user_.consentCall.calls().size() == 1 && !store->isSyncing("user-1"); }));
  EXPECT_EQ(store->pendingChange("user-1"), -1);
  EXPECT_EQ(logs_.count("Recording agreement not sent yet (will retry): "), 1u);

  user_.consentCall.answerAlways([] { return Consent::none(); });
  store->applyServerConsent(Consent::agreed(1), "user-1");
  ASSERT_TRUE(loop_.runUntil([&] { return store->pendingChange("user-1") == 0; }));
  EXPECT_FALSE(store->hasAgreed(std::string("user-1")));
  EXPECT_EQ(user_.consentCall.calls(),
            (std::vector<std::string>{"user-1 v1 withdrawn", "user-1 v1 withdrawn"}));
}

TEST_F(RecordingConsentStoreTest, ServerRecordDuringASendIsNotMergedAndStartsNoSecondSend) {
  signIn("user-1");
  auto store = makeStore();
  store->setAgreed(true, std::string("user-1"));
  loop_.runPending();
  ASSERT_TRUE(user_.consentCall.waitForWaiting(1));
  store->applyServerConsent(Consent::none(), "user-1");
  loop_.runPending();
  EXPECT_TRUE(store->hasAgreed(std::string("user-1")));
  EXPECT_EQ(user_.consentCall.calls().size(), 1u);
  user_.consentCall.answer(0, [] { return Consent::agreed(1); });
  ASSERT_TRUE(loop_.runUntil([&] { return store->pendingChange("user-1") == 0; }));
}

TEST_F(RecordingConsentStoreTest, DecisionChangedDuringASendIsSentRightAfter) {
  signIn("user-1");
  auto store = makeStore();
  store->setAgreed(true, std::string("user-1"));
  loop_.runPending();
  ASSERT_TRUE(user_.consentCall.waitForWaiting(1));
  store->setAgreed(false, std::string("user-1"));
  loop_.runPending();
  user_.consentCall.answer(0, [] { return Consent::agreed(1); });
  ASSERT_TRUE(loop_.runUntil([&] { return user_.consentCall.calls().size() == 2; }));
  ASSERT_TRUE(user_.consentCall.waitForWaiting(1));
  EXPECT_FALSE(store->hasAgreed(std::string("user-1")));  // the first answer was not merged
  user_.consentCall.answer(0, [] { return Consent::none(); });
  ASSERT_TRUE(loop_.runUntil([&] { return store->pendingChange("user-1") == 0; }));
  EXPECT_EQ(user_.consentCall.calls(),
            (std::vector<std::string>{"user-1 v1 agreed", "user-1 v1 withdrawn"}));
}

TEST_F(RecordingConsentStoreTest, OnlyTheSignedInUsersChangesAreSent) {
  signIn("user-1");
  auto store = makeStore();
  store->setAgreed(true, std::string("someone-else"));
  loop_.runPending();
  EXPECT_TRUE(store->hasAgreed(std::string("someone-else")));
  EXPECT_TRUE(user_.consentCall.calls().empty());
}

TEST_F(RecordingConsentStoreTest, FirstRunQueuesStoredAgreementsOnce) {
  DefaultsValue::Dictionary a{{"u1", DefaultsValue(std::int64_t{1})}};
  defaults_->set(Store::kAgreementsKey, a);
  auto store = makeStore();
  EXPECT_EQ(store->pendingChange("u1"), 1);
  EXPECT_TRUE(defaults_->boolForKey(Store::kServerMigrationKey));

  // An empty queue is written too, and the marker prevents a second pass.
  defaults_ = UserDefaults::inMemory();
  auto empty = makeStore();
  EXPECT_TRUE(defaults_->dictionaryForKey(Store::kPendingSyncKey));
  defaults_->set(Store::kAgreementsKey, a);
  auto again = makeStore();
  EXPECT_EQ(again->pendingChange("u1"), 0);
}

TEST_F(RecordingConsentStoreTest, UnreadableStoredDictionaryCountsAsEmpty) {
  DefaultsValue::Dictionary a{{"u1", DefaultsValue(std::int64_t{1})}, {"u2", DefaultsValue("x")}};
  defaults_->set(Store::kAgreementsKey, a);
  defaults_->set(Store::kServerMigrationKey, true);
  EXPECT_TRUE(makeStore()->agreements.value().empty());
}

}  // namespace
}  // namespace quendix::test
