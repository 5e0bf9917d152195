#include <gtest/gtest.h>

#include "design/AppIcon.h"
#include "design/NoteBox.h"
#include "design/StatusMark.h"

namespace quendix::design {
namespace {

TEST(AppIconTest, LetterIsTheFirstCharacterWholeAndUpperCased) {
  const struct {
    const char* name;
    const char* letter;
  } cases[] = {
      {"safari", "S"},
      {"Xcode", "X"},
      {"\xC3\x9F"
       "ig",
       "SS"},  // ß
      {"\xC3\xA9"
       "clair",
       "\xC3\x89"},  // é → É
      {"e\xCC\x81"
       "toile",
       "E\xCC\x81"},  // e + combining acute
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"
       " Studio",  // woman technologist
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"
       "flag",
       "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},          // a flag
      {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5"},  // no upper case: unchanged
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(appIconLetter(c.name), c.letter) << c.name;
}

TEST(AppIconTest, AccentBordersOfNoteBoxesAreFadedAndTheTickIsHeavier) {
  const HUDPalette& hud = HUDPalette::light();
  EXPECT_EQ(hudNoteBoxColors(HUDNoteTone::warn, hud).border, hud.warnLine);
  EXPECT_EQ(hudNoteBoxColors(HUDNoteTone::danger, hud).border, hud.dangerLine);
  EXPECT_EQ(hudNoteBoxColors(HUDNoteTone::info, hud).border,
            hud.info.withAlpha(hud.info.alpha * 0.32f));
  EXPECT_EQ(hudNoteBoxColors(HUDNoteTone::ok, hud).border, hud.ok.withAlpha(hud.ok.alpha * 0.32f));
  EXPECT_EQ(hudNoteBoxColors(HUDNoteTone::ok, hud).fill, hud.okBg);

  EXPECT_EQ(hudStatusMarkLineWidth(HUDIcon::check), 3.0);
  EXPECT_EQ(hudStatusMarkLineWidth(HUDIcon::close), 2.6);
  EXPECT_EQ(hudStatusMarkColors(HUDStatusTone::muted, hud).fill, hud.seg);
  EXPECT_EQ(hudStatusMarkColors(HUDStatusTone::muted, hud).mark, hud.muted);
}

}  // namespace
}  // namespace quendix::design
