#include <gtest/gtest.h>

#include <fstream>

#include "foundation/Error.h"
#include "foundation/Files.h"
#include "platform/login_item/linux/XdgAutostartLoginItem.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace quendix {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file) << text;
}

TEST(XdgAutostartLoginItem, TheFileAndIsEnabledFollowEachOther) {
  test::ScratchFolder scratch;
  const std::filesystem::path program = "/opt/Quendix Recorder/bin/quendix";
  XdgAutostartLoginItem item(scratch / "config" / "autostart", program);
  const std::string ours =
      "[Desktop Entry]\nType=Application\nExec=" + XdgAutostartLoginItem::execValue(program) + "\n";

  EXPECT_FALSE(item.isEnabled()) << "no file";
  item.setEnabled(true);
  ASSERT_TRUE(std::filesystem::is_regular_file(item.file()));
  EXPECT_EQ(item.file().filename(), "com.quendix.recorder.desktop");
  const std::string text = files::readFile(item.file());
  EXPECT_NE(text.find("Exec=\"/opt/Quendix Recorder/bin/quendix\"\n"), std::string::npos);
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_TRUE(item.isEnabled());

  const struct {
    const char* name;
    std::string text;
    bool enabled;
  } cases[] = {
      {"ours", ours, true},
      {"hidden", ours + "Hidden=true\n", false},
      {"hidden with blanks", ours + "Hidden = true\n", false},
      {"hidden false", ours + "Hidden=false\n", true},
      {"hidden in another group", ours + "[Desktop Action x]\nHidden=true\n", true},
      {"another program", "[Desktop Entry]\nExec=\"/usr/bin/other\"\n", false},
      {"our Exec outside the main group",
       "[Other]\nExec=" + XdgAutostartLoginItem::execValue(program) + "\n", false},
      {"with arguments added",
       "[Desktop Entry]\nExec=" + XdgAutostartLoginItem::execValue(program) + " --x\n", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(item.file(), c.text);
    EXPECT_EQ(item.isEnabled(), c.enabled);
  }

  item.setEnabled(false);
  EXPECT_FALSE(std::filesystem::exists(item.file()));
  EXPECT_FALSE(item.isEnabled());
  EXPECT_NO_THROW(item.setEnabled(false)) << "already off";

  // A folder where the file belongs: off, and turning it on reports it.
  std::filesystem::create_directories(item.file());
  EXPECT_FALSE(item.isEnabled());
  EXPECT_THROW(item.setEnabled(true), Error);
}

TEST(XdgAutostartLoginItem, ExecQuotesThePathSoAnyFolderNameStartsTheProgram) {
  const struct {
    const char* path;
    const char* exec;
  } cases[] = {
      {"/usr/bin/quendix", R"("/usr/bin/quendix")"},
      {"/home/a b/q", R"("/home/a b/q")"},
      {R"(/x/"q"/p)", R"("/x/\\"q\\"/p")"},
      {"/x/$HOME/`id`", R"("/x/\\$HOME/\\`id\\`")"},
      {R"(/x/a\b)", R"("/x/a\\\\b")"},
      {"/x/100%/q", R"("/x/100%%/q")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(XdgAutostartLoginItem::execValue(c.path), c.exec);
  }
  EXPECT_THROW(XdgAutostartLoginItem::execValue("/x/a\nExec=/bin/evil"), Error);
}

TEST(XdgAutostartLoginItem, LivesInTheUsersConfigFolder) {
  test::ScratchFolder scratch;
  test::ScopedEnv config("XDG_CONFIG_HOME", (scratch / "cfg").string());
  XdgAutostartLoginItem item;
  EXPECT_EQ(item.file(), scratch / "cfg" / "autostart" / "com.quendix.recorder.desktop");
  item.setEnabled(true);
  EXPECT_TRUE(item.isEnabled()) << "the running program is the one its entry starts";
}

}  // namespace
}  // namespace quendix
