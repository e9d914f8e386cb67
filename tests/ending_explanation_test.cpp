#include "run/ending_explanation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/host/host_factory.h"
#include "support/faulty_host_files.h"
#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

// The failures of a run and their explanations are one table with the update run's refusals
// (update_run_test.cpp); here, the explanations that need a host fault or a completed run.
using EndingExplanationTest = RunFixture;

TEST_F(EndingExplanationTest, HostFailuresAreNamedWithTheFileTheyConcern) {
  struct Fault {
    const char* what;
    bool layout_present;
    HostCall call;  // the first call of this kind fails
    HostStatus failure;
    std::string lasting;
    std::string explained;
  } cases[] = {
      {"a read error", true, HostCall::kRead, 72, TrapLine(72, "error no previsto"),
       "deadkeys: error 72 (medium or data error) on {C}/WINDOWS/SYSTEM/KBDSP.KBD"},
      {"a full disk", true, HostCall::kWrite, 61, TrapLine(61, "error no previsto"),
       "deadkeys: error 61 (disk full) on {C}/WINDOWS/SYSTEM/KBDSP.KBD"},
      {"no room for the missing layout", false, HostCall::kCreateNew, 75,
       TrapLine(75, "error no previsto"),
       "deadkeys: cannot create the missing layout file {C}/WINDOWS/SYSTEM/KBDSP.KBD: its "
       "folder may not be written (access denied)"},
  };
  std::unique_ptr<HostFiles> host = MakeHostFiles();
  HostFiles& real = *host;
  keep_history = false;  // its own failures are told apart (history_test.cpp)
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive.root() / "WINDOWS");
    if (c.layout_present) drive.Put(kSpanishLayout, MakeLayout(435));
    drive.Put(kSpanishConfig, CommonConfig());
    FaultyHostFiles counting(real);
    RunWith(counting, "1\r");
    int failing = 0;
    for (std::size_t i = 0; i < counting.Log().size() && failing == 0; ++i) {
      if (counting.Log()[i].what == c.call) failing = static_cast<int>(i) + 1;
    }
    ASSERT_NE(failing, 0);
    std::filesystem::remove_all(drive.root() / "WINDOWS");
    if (c.layout_present) drive.Put(kSpanishLayout, MakeLayout(435));
    drive.Put(kSpanishConfig, CommonConfig());
    display = FakeDisplay();
    FaultyHostFiles faulty(real, failing, c.failure);
    EXPECT_EQ(RunWith(faulty, "1\r"), 1);
    EXPECT_EQ(LastingRows(), std::vector<std::string>{c.lasting});
    EXPECT_EQ(ExplainEnding(ending), WithDrive({c.explained}));
  }
}

// A reply that cannot be read is an error at either prompt, never a reply: the trap's 72 on a
// row of its own, no file changed, and why once the run is over.
TEST_F(EndingExplanationTest, AReplyThatCannotBeReadIsAnErrorNotAReply) {
  // As the rows show them, without their trailing blank.
  const std::string prompt = "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir?";
  const std::string question = "  Diferente versión de .kbd, seguir? s<CR>=sí?";
  const std::string trap = TrapLine(72, "error no previsto");
  struct Case {
    const char* what;
    std::string layout;
    std::string keys;               // typed before the read fails
    std::vector<std::string> rows;  // from row 10 on
  } cases[] = {
      {"at the keyboard prompt", MakeLayout(435), "", {prompt, trap}},
      {"in the middle of a reply", MakeLayout(435), "1", {prompt + " 1", trap}},
      {"at the version question", MakeLayout(440), "1\r", {prompt + " 1", "", question, trap}},
  };
  keyboard_failure = "Is a directory";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.Put(kSpanishLayout, c.layout);
    drive.Put(kSpanishConfig, CommonConfig());
    display = FakeDisplay();
    timer.waits.clear();
    EXPECT_EQ(Run(c.keys), 1);
    std::vector<std::string> rows = display.Rows();
    rows.erase(rows.begin(), rows.begin() + 9);
    rows.resize(c.rows.size());
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(LastingRows(), std::vector<std::string>{trap});
    EXPECT_TRUE(timer.waits.empty()) << "no pause, no closing line";
    EXPECT_EQ(drive.Read(kSpanishLayout), c.layout);
    EXPECT_EQ(ExplainEnding(ending),
              (std::vector<std::string>{
                  "deadkeys: error 72 (medium or data error) reading the reply from standard "
                  "input: Is a directory",
                  "hint: give the replies on the terminal, or from a pipe or a file"}));
  }
}

const std::string kUpdated =
    "deadkeys: {C}/WINDOWS/SYSTEM/KBDSP.KBD: updated from {C}/WINDOWS/SYSTEM/KBDSP.TXT for the "
    "Spanish layout, ";
const std::string kUndo = "kbdtable undo {C}/WINDOWS/SYSTEM/KBDSP.KBD";
const std::string kUndoClause = "; to undo it: " + kUndo;
const std::string kUndoRemedy = "; or put the old table back with " + kUndo;

TEST_F(EndingExplanationTest, ACompletedUpdateSaysWhatItWroteAndNothingElse) {
  drive.Put(kSpanishLayout, MakeLayout(435));
  drive.Put(kSpanishConfig, CommonConfig());
  EXPECT_EQ(Run("1\r"), 0);
  EXPECT_TRUE(LastingRows().empty());
  EXPECT_EQ(ExplainEnding(ending),
            WithDrive({kUpdated + "4 entries before and 27 after" + kUndoClause}));

  drive.Put(kPortugueseLayout, MakeLayout(436));
  drive.Put(kPortugueseConfig, CommonConfig());
  EXPECT_EQ(Run("2\r"), 0);
  EXPECT_EQ(ExplainEnding(ending),
            WithDrive({"deadkeys: {C}/WINDOWS/SYSTEM/KBDPO.KBD: updated from "
                       "{C}/WINDOWS/SYSTEM/KBDPO.TXT for the Portuguese layout, 4 entries before "
                       "and 27 after; to undo it: kbdtable undo {C}/WINDOWS/SYSTEM/KBDPO.KBD"}));

  EXPECT_EQ(Run("0\r"), 0);
  EXPECT_TRUE(LastingRows().empty());
  EXPECT_TRUE(ExplainEnding(ending).empty()) << "a run that did nothing says nothing";
}

// What check rejects and deadkeys writes as it stands, as the original did: the update is told,
// then the warning, then what to do.
TEST_F(EndingExplanationTest, WhatCheckRejectsIsWrittenWithAWarning) {
  const std::string config_path = "{C}/WINDOWS/SYSTEM/KBDSP.TXT";
  const std::string utf8_warning =
      "deadkeys: warning: " + config_path +
      " line 2: the line looks like UTF-8 ('á' as C3 A1 at position 1); its bytes were written "
      "as they stand";
  struct Case {
    const char* what;
    std::string config;
    std::vector<std::string> explained;
  } cases[] = {
      {"one UTF-8 letter among Windows-1252 ones",
       ConfigText({"aeiou ", "\xC3\xA1\xE9\xED\xF3\xFA\xB4", "aeiou ", "123456", "aeiou ", "123456",
                   "aeiou ", "123456", "ao ", "123"}),
       {kUpdated + "4 entries before and 27 after" + kUndoClause, utf8_warning,
        "hint: save the file as Windows-1252 (ANSI), the layout's 8-bit code page, not as "
        "UTF-8" +
            kUndoRemedy}},
      // Saved as UTF-8 whole, it is a draft that encode turns into the configuration.
      {"a UTF-8 file",
       ConfigText({"aeiou ", "\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC2\xB4", "aeiou ", "123456",
                   "aeiou ", "123456", "aeiou ", "123456", "ao ", "123"}),
       {kUpdated + "4 entries before and 27 after" + kUndoClause, utf8_warning,
        "hint: the file reads as a UTF-8 draft (UTF-8 letters): move it to kbdsp.utf8.txt, say, "
        "and write the configuration from it with kbdtable encode kbdsp.utf8.txt -o " +
            config_path + kUndoRemedy}},
      // Its rest is read as the first result line, and the file's nine lines give ten.
      {"a line over the limit",
       ConfigText(
           {"a " + std::string(253, 'x') + "\xE1\xB4", " ", "`", " ", "^", " ", "\xA8", " ", "~"}),
       {kUpdated + "4 entries before and 6 after" + kUndoClause,
        "deadkeys: warning: " + config_path +
            " line 1: the line has 257 bytes; a line holds at most 254 (the reader cuts it after "
            "255); the table was written from the lines as read",
        "hint: kbdtable check " + config_path + kUndoRemedy}},
  };
  const std::string layout = MakeLayout(435);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.Put(kSpanishLayout, layout);
    drive.Put(kSpanishConfig, c.config);
    EXPECT_EQ(Run("1\r"), 0);
    EXPECT_NE(drive.Read(kSpanishLayout), layout) << "written as the bytes stand";
    EXPECT_TRUE(LastingRows().empty());
    EXPECT_EQ(ExplainEnding(ending), WithDrive(c.explained));
  }
}

}  // namespace
}  // namespace deadkeys
