// The links later launches hand over: what a flood leaves for the user's
// own link, and which links collapse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/LinkInbox.h"

namespace quendix {
namespace {

using Calls = std::vector<std::vector<std::string>>;

// Hands on everything waiting, one call a turn, as the socket does.
Calls drain(LinkInbox& inbox) {
  Calls calls;
  while (auto next = inbox.next()) {
    calls.push_back(*next);
    inbox.finished();
  }
  return calls;
}

std::string recording(const std::string& team) {
  return "quendix://new-recording?team_id=" + team;
}

std::string signIn(const std::string& code) {
  return "quendix://auth?code=" + code;
}

TEST(LinkInboxTest, ALaterLaunchsLinkIsHandedOnNextWhateverAFloodLeftWaiting) {
  struct Case {
    const char* flood;
    std::string link;
  };
  const Case cases[] = {
      {"new recordings", recording("t")},
      {"sign-in links", signIn("c")},
      {"unknown links", "quendix://nothing?n="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flood);
    LinkInbox inbox(10000);
    std::vector<std::string> flood;
    for (int i = 0; i < 10000; ++i) flood.push_back(c.link + std::to_string(i));
    inbox.take(flood);
    // The flood's first link is being handled as the user's launch comes.
    ASSERT_TRUE(inbox.next());
    inbox.take({signIn("USER")});
    inbox.finished();
    const auto next = inbox.next();
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, std::vector<std::string>{signIn("USER")});
  }
}

TEST(LinkInboxTest, LinksAskingForTheSameThingCollapse) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> launches;
    Calls handled;
  };
  const Case cases[] = {
      {"any number of new recordings: the latest choice",
       {{recording("a"), recording("b"), recording("c")}, {recording("d")}},
       {{recording("d")}}},
      {"new-screencast is a new recording too",
       {{recording("a"), "quendix://new-screencast?team_id=b"}},
       {{"quendix://new-screencast?team_id=b"}}},
      {"the same sign-in link twice", {{signIn("x"), signIn("x")}, {signIn("x")}}, {{signIn("x")}}},
      {"different sign-in links all go, in their order",
       {{signIn("x"), signIn("y")}},
       {{signIn("x")}, {signIn("y")}}},
      {"reopens", {{}, {}, {}}, {{}}},
      {"a launch's links keep their order around a new recording",
       {{signIn("x"), recording("a"), signIn("y")}},
       {{signIn("x")}, {recording("a")}, {signIn("y")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkInbox inbox(100);
    for (const auto& launch : c.launches) inbox.take(launch);
    EXPECT_EQ(drain(inbox), c.handled);
    EXPECT_TRUE(inbox.empty());
  }
}

TEST(LinkInboxTest, ANewRecordingWhileOneIsHandledAddsAtMostTheLatestOtherChoice) {
  LinkInbox inbox(100);
  inbox.take({recording("a")});
  ASSERT_EQ(inbox.next(), std::vector<std::string>{recording("a")});
  // While it is handled (a dialog's event loop runs, say).
  inbox.take({recording("a"), recording("a")});
  EXPECT_TRUE(inbox.empty()) << "the link being handled is asked for again";
  inbox.take({recording("b"), recording("c")});
  inbox.take({recording("a")});
  EXPECT_TRUE(inbox.empty()) << "the latest choice is the one being handled";
  inbox.take({recording("c")});
  inbox.finished();
  EXPECT_EQ(drain(inbox), (Calls{{recording("c")}}));
}

TEST(LinkInboxTest, LaunchesTakeTurnsAndLinksBeyondTheRoomAreDropped) {
  LinkInbox inbox(4);
  EXPECT_EQ(inbox.take({signIn("1"), signIn("2"), signIn("3")}), 0u);
  EXPECT_EQ(inbox.take({"quendix://x?1", "quendix://x?2", "quendix://x?3"}), 2u);
  EXPECT_EQ(drain(inbox), (Calls{{"quendix://x?1"}, {signIn("1")}, {signIn("2")}, {signIn("3")}}));
}

}  // namespace
}  // namespace quendix
