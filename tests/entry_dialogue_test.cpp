/*
 * Plays whole runs of the entry dialogue on the fixture's fakes and compares the screen, the
 * palette, the waits and the exit code. The reply decides the path: zero ends with the no-action
 * line, a number that is no choice draws the dialogue again, and one too large for single
 * precision ends in the error trap. Expected screens are built from one introduction and one
 * prompt.
 */
#include "run/entry_dialogue.h"

#include <gtest/gtest.h>

#include "support/run_fixture.h"

namespace deadkeys {
namespace {

using EntryDialogueTest = RunFixture;

// Nine rows, which puts the prompt on row 10, where the later tests look for it.
const std::vector<std::string> kIntroduction = {
    "",
    "",
    "    Este programa amplía la capacidad de las 'teclas muertas'",
    "",
    "    pudiendo asignar todos los códigos ASCII a alguna",
    "",
    "    letra, mediante acentos y diacríticos",
    "",
    "",
};
const std::string kPrompt = "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir? ";

// The screen is compared whole, so stray text below the expected rows fails a test. A list longer
// than 24 rows would be cut.
std::vector<std::string> PaddedTo24Rows(std::vector<std::string> rows) {
  rows.resize(24);
  return rows;
}

std::vector<std::string> IntroductionThen(std::vector<std::string> rest) {
  std::vector<std::string> rows = kIntroduction;
  rows.insert(rows.end(), rest.begin(), rest.end());
  return PaddedTo24Rows(rows);
}

TEST_F(EntryDialogueTest, ReplyZeroSaysNothingWasDoneAndClosesAfterThePause) {
  EXPECT_EQ(Run("0\r"), 0);
  EXPECT_EQ(Rows(), IntroductionThen({kPrompt + "0", "", "    No se ha efectuado ninguna acción",
                                      "", "    Puede cerrar esta pantalla con click en [X]"}));
  // The line about closing the screen is absent here, as it comes only after the pause.
  EXPECT_EQ(rows_during_pause,
            IntroductionThen({kPrompt + "0", "", "    No se ha efectuado ninguna acción"}));
  EXPECT_EQ(timer.waits, std::vector<int>{36});
  EXPECT_EQ(display.entered, 1);
  EXPECT_EQ(display.ended, 1);
  EXPECT_TRUE(display.lasting_rows.empty());
  EXPECT_EQ(display.start_up_asked, 0) << "nothing shown before the mode: no cursor asked for";
  EXPECT_TRUE(drive.List("").empty()) << "no file is touched";
}

TEST_F(EntryDialogueTest, TheScreenIsDarkGreyOnLightYellowUntilTheEnd) {
  Run("0\r");
  // The text keeps colour number 8; the palette registers give it its look, so they are captured
  // during the pause, before the defaults return.
  EXPECT_EQ(display.shown.At(3, 5).colour, 8);
  EXPECT_EQ(palette_during_pause[0], 0x37);
  EXPECT_EQ(palette_during_pause[8], 0x38);
  EXPECT_EQ(display.shown.Registers(), Screen::kDefaultPalette)
      << "default palette again at the end";
}

TEST_F(EntryDialogueTest, RepliesThatAreNoChoiceRedrawTheDialogue) {
  // Each reads as a number other than 0, 1 and 2, and 1e38 still fits single precision, whose
  // limit is about 3.4e38.
  struct Case {
    std::string reply;
  } cases[] = {{"3"}, {"1.5"}, {"-1"}, {"1e38"}, {"&H3"}};
  for (const Case& c : cases) {
    // A new display for each reply, or the rows and the count of mode changes would carry over.
    FakeDisplay fresh;
    display = fresh;
    EXPECT_EQ(Run(c.reply + "\r0\r"), 0) << c.reply;
    // The second pass wiped the first: only the reply 0 is left on screen.
    EXPECT_EQ(Row(10), kPrompt + "0") << c.reply;
    EXPECT_EQ(Row(12), "    No se ha efectuado ninguna acción") << c.reply;
    EXPECT_EQ(display.entered, 1) << "the mode is set once";
  }
}

TEST_F(EntryDialogueTest, RepliesThatReadAsZeroEndWithTheNoActionLine) {
  // &H10001 is 65537: cut to 16 bits it would be 1 and choose Spanish, but it counts as zero.
  for (std::string reply : {"abc", "", "1e", "&H10001", "0.0", " 0,1"}) {
    FakeDisplay fresh;
    display = fresh;
    EXPECT_EQ(Run(reply + "\r"), 0) << reply;
    EXPECT_EQ(Row(12), "    No se ha efectuado ninguna acción") << reply;
  }
}

TEST_F(EntryDialogueTest, AReplyBeyondSinglePrecisionEndsInTheTrapWithErrorSix) {
  EXPECT_EQ(Run("1e39\r"), 1);
  EXPECT_EQ(Row(10), kPrompt + "1e39");
  // The number with its blanks takes 3 columns and the gap 11, so the text starts in column 15,
  // the second 14-column print zone.
  const std::string trap_line = " 6 " + std::string(11, ' ') + "error no previsto";
  EXPECT_EQ(Row(11), trap_line);
  EXPECT_EQ(LastingRows(), std::vector<std::string>{trap_line});
  EXPECT_TRUE(timer.waits.empty());
}

TEST_F(EntryDialogueTest, ADisplayWithoutTheModeEndsAtStageFourOnTheNormalScreen) {
  display.can_take_graphics_mode = false;
  EXPECT_EQ(Run("0\r"), 1);
  EXPECT_EQ(display.entered, 0);
  ASSERT_EQ(display.finished_rows.size(), 1u);
  // These rows hold code page 437 bytes, where A2 is ó and A0 is á.
  EXPECT_EQ(display.finished_rows[0].View(),
            "funci\xA2n no v\xA0lida" + std::string(11, ' ') + " 4");
  EXPECT_TRUE(display.lasting_rows.empty()) << "already on the normal screen";
}

}  // namespace
}  // namespace deadkeys
