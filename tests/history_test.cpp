// The history of rewrites through the programs: kbdtable history and undo on an in-memory drive
// (undo gives the old bytes back exactly, refuses after another writer, passes over an entry
// that never took effect), every kbdtable rewrite stopped by a history that cannot be written
// unless --no-history, and deadkeys, whose screens and status never change with the history,
// on a real folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kbdtable/history_report.h"
#include "kbdtable/kbdtable_program.h"
#include "run/ending_explanation.h"
#include "services/files/history_store.h"
#include "services/host/host_factory.h"
#include "services/text/sha256.h"
#include "support/faulty_host_files.h"
#include "support/kbdtable_fixture.h"
#include "support/layout_images.h"
#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

using testing::LayoutFile;

// Lies on the in-memory drive, while the history is kept in a folder outside /d, so a listing of
// /d shows whether a rewrite left anything beside the layout.
const std::string kLayout = "/d/KBDSP.KBD";
const std::string kConfig = "/d/KBDSP.TXT";
// Seven entries where the fixture's layout has six.
const std::string kSevenEntries =
    "ax \r\n\xE1\xFD\xB4\r\n \r\n`\r\n \r\n^\r\n \r\n\xA8\r\n \r\n~\r\n";
// The ending of a report after a rewrite whose old bytes were kept. Without a copy it must be
// missing, since there would be nothing to undo.
const std::string kUndo = "; to undo it: kbdtable undo " + kLayout;

class HistoryTest : public KbdtableFixture {
 protected:
  HistoryTest() {
    // Taken before any program runs, so old_ is the byte-exact state that an undo of the first
    // rewrite must bring back.
    old_ = File(kLayout);
    drive_.PutFile(kConfig, kSevenEntries);
  }
  // A missing file reads as empty, so a layout that vanished fails the comparisons with old_
  // rather than ending the test.
  std::string File(const std::string& path) const { return drive_.FileBytes(path).value_or(""); }
  int Apply() { return Run({"apply", kConfig, kLayout}); }

  std::string old_;
};

TEST_F(HistoryTest, UndoGivesBackTheExactOldBytesAndASecondUndoTheNewOnes) {
  ASSERT_EQ(Apply(), 0) << err_.str();
  std::string applied = File(kLayout);
  // Without this check the undo below would prove nothing, as a rewrite that changed no byte also
  // leaves old_ in place.
  ASSERT_NE(applied, old_);
  ASSERT_EQ(Run({"undo", kLayout}), 0) << err_.str();
  EXPECT_EQ(File(kLayout), old_);
  // Only the undo's report is here, as each Run starts with an empty out_. The counts are those of
  // the undo itself, the reverse of the apply's: 7 entries before it and 6 after.
  EXPECT_EQ(out_.str(), kLayout +
                            ": put back the bytes from before the rewrite by kbdtable apply on "
                            "2026-12-22 12:00:00 UTC, 7 entries before and 6 after" +
                            kUndo + "\n");
  // An undo is a rewrite like any other and keeps the bytes it replaced, so undoing it brings back
  // what apply wrote.
  ASSERT_EQ(Run({"undo", kLayout}), 0) << err_.str();
  EXPECT_EQ(File(kLayout), applied) << "the second undo takes back the first";
  EXPECT_EQ(drive_.Names("/d"), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}))
      << "the drive gains no file";
}

TEST_F(HistoryTest, HistoryListsTheRewritesNewestFirstWithWhatEachLeft) {
  EXPECT_EQ(Run({"history", kLayout}), 0);
  EXPECT_EQ(out_.str(), kLayout + ": no rewrite of it is kept in the history (" + kHistory + ")\n");
  ASSERT_EQ(Apply(), 0);
  // The clock moves 65 seconds between the rewrites, so the undo is listed at 12:01:05 and the
  // order of the two lines can be told from their times.
  now_ += 65;
  ASSERT_EQ(Run({"undo", kLayout}), 0);
  EXPECT_EQ(Run({"history", kLayout}), 0);
  // Each line compares the file as it is now with the digest that rewrite left. The undo put old_
  // back and the file still holds it, while the bytes apply wrote are gone.
  EXPECT_EQ(out_.str(), kLayout + ": 2 rewrites kept in the history (" + kHistory +
                            "), newest first:\n"
                            "  2026-12-22 12:01:05 UTC  kbdtable undo   7 entries before and 6 "
                            "after; the file holds what it wrote\n"
                            "  2026-12-22 12:00:00 UTC  kbdtable apply  6 entries before and 7 "
                            "after; the file no longer holds what it wrote\n");
}

TEST_F(HistoryTest, UndoRefusesAfterAnotherWriterAndForcePutsTheOldBytesBackAllTheSame) {
  ASSERT_EQ(Apply(), 0);
  // A readable layout of 6 entries, not random bytes, so that the refusal can count its entries
  // beside the 7 that the rewrite left.
  std::string theirs = LayoutFile(
      "\xB4"
      "a\xB4 ` ^ \xA8 ~ ",
      "\xE0\xB4`^\xA8~");
  // Written straight to the drive, so the history knows nothing of it: its newest entry is still
  // the apply, whose new digest no longer matches the file.
  drive_.RewriteInPlace(kLayout, theirs);
  EXPECT_EQ(Run({"undo", kLayout}), 1);
  EXPECT_EQ(err_.str(),
            "kbdtable: " + kLayout +
                ": no undo: another program has changed the file since the rewrite by kbdtable "
                "apply on 2026-12-22 12:00:00 UTC: it holds other bytes than that rewrite wrote "
                "(now " +
                std::to_string(theirs.size()) +
                " bytes, 6 entries; the rewrite left 7); give --force to put back the bytes from "
                "before it all the same\n");
  EXPECT_EQ(File(kLayout), theirs) << "a refused undo leaves the file alone";
  EXPECT_EQ(Run({"undo", "--force", kLayout}), 0) << err_.str();
  EXPECT_EQ(File(kLayout), old_);
  // The forced undo is recorded too: undoing it gives the other program's file back.
  EXPECT_EQ(Run({"undo", kLayout}), 0);
  EXPECT_EQ(File(kLayout), theirs);
}

TEST_F(HistoryTest, NothingToUndoIsAFailure) {
  EXPECT_EQ(Run({"undo", kLayout}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: " + kLayout + ": nothing to undo: the history (" + kHistory +
                            ") keeps no rewrite of it\n");
  EXPECT_EQ(File(kLayout), old_);
}

// An entry whose run ended between the copy and the rewrite (a crash, a signal): the file still
// holds the bytes it kept. It is shown so, and undo takes back the rewrite before it.
TEST_F(HistoryTest, AnEntryThatNeverTookEffectIsShownSoAndUndoPassesOverIt) {
  ASSERT_EQ(Apply(), 0);
  std::string applied = File(kLayout);
  HistoryStore store(drive_, kHistory);
  KeptEntry kept;
  // The entry is put in the store with no rewrite after it, the state a run leaves when it ends
  // between the two steps. Its old digest is that of the bytes still in the file, and that match
  // is what marks it as never written.
  HistoryEntry interrupted{now_ + 1, "deadkeys", Sha256Hex(applied), Sha256Hex("never"), 7, 1};
  ASSERT_EQ(store.Keep(HistoryFile{"", kLayout}, interrupted, applied, &kept), std::nullopt);
  EXPECT_EQ(Run({"history", kLayout}), 0);
  EXPECT_NE(out_.str().find("  2026-12-22 12:00:01 UTC  deadkeys        7 entries before and 1 "
                            "after; never written: its run ended before the rewrite\n"),
            std::string::npos)
      << out_.str();
  // With the newest entry passed over, the one before it is the apply. The file holds just what
  // that wrote, so no force is needed.
  ASSERT_EQ(Run({"undo", kLayout}), 0) << err_.str();
  EXPECT_EQ(File(kLayout), old_);
}

TEST_F(HistoryTest, TheLayoutOfAKeyboardOnDriveCHasTheSameHistory) {
  // Here /d plays the part of drive C, with the layout in its Windows system folder, where the
  // keyboard number can lead to it.
  drive_.PutFile("/d/WINDOWS/SYSTEM/KBDSP.KBD", old_);
  drive_.PutFile("/d/WINDOWS/SYSTEM/KBDSP.TXT", kSevenEntries);
  const std::string layout = "/d/WINDOWS/SYSTEM/KBDSP.KBD";
  // The rewrite names the layout by path and the later commands name it by keyboard, so they find
  // the entry only if both ways lead to the same history key.
  ASSERT_EQ(Run({"apply", "/d/WINDOWS/SYSTEM/KBDSP.TXT", layout}), 0);
  EXPECT_EQ(Run({"history", "--drive-c", "/d", "--keyboard", "1"}), 0);
  EXPECT_NE(out_.str().find(layout + ": 1 rewrite kept"), std::string::npos) << out_.str();
  ASSERT_EQ(Run({"undo", "--drive-c", "/d", "--keyboard", "1"}), 0) << err_.str();
  EXPECT_EQ(File(layout), old_);
  EXPECT_NE(out_.str().find("; to undo it: kbdtable undo " + layout + "\n"), std::string::npos);
}

// What keeps the history from being written stops apply and undo, which say why; --no-history
// rewrites without a copy, and names no undo.
TEST_F(HistoryTest, UndoIsStoppedWhenItsOwnCopyCannotBeKeptButWithNoHistory) {
  ASSERT_EQ(Apply(), 0);
  std::string applied = File(kLayout);
  // A folder where undo would keep the bytes it replaces.
  drive_.AddFolder(kHistory + "/" + Sha256Hex(applied) + ".old");
  EXPECT_EQ(Run({"undo", kLayout}), 1);
  EXPECT_EQ(err_.str(), "kbdtable: " + kLayout +
                            ": no rewrite: no copy of the old file could be kept: cannot write " +
                            kHistory + "/" + Sha256Hex(applied) +
                            ".old (access denied); give --no-history to rewrite it without one\n");
  EXPECT_EQ(File(kLayout), applied);
  // The history is still read, as the old bytes come from there. The option only stops a new copy
  // and entry from being kept.
  EXPECT_EQ(Run({"undo", "--no-history", kLayout}), 0) << err_.str();
  EXPECT_EQ(File(kLayout), old_);
}

TEST_F(HistoryTest, AFileWhereTheHistorysFolderShouldBeStopsApplyButWithNoHistory) {
  // The history's folder is /state/deadkeys, so a file named /state blocks it from one level up.
  drive_.PutFile("/state", "a file where the history's folder should be");
  EXPECT_EQ(Apply(), 1);
  EXPECT_EQ(err_.str(), "kbdtable: " + kLayout +
                            ": no rewrite: no copy of the old file could be kept: cannot make the "
                            "history's folder /state/deadkeys: /state is a file where a folder "
                            "should be: move it away; give --no-history to rewrite it without "
                            "one\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(File(kLayout), old_);
  EXPECT_EQ(Run({"apply", "--no-history", kConfig, kLayout}), 0) << err_.str();
  EXPECT_NE(File(kLayout), old_);
  // The report ends after the counts: no copy was kept, so no undo is offered.
  EXPECT_EQ(out_.str(), kLayout + ": updated from " + kConfig +
                            " for the Spanish layout, 6 entries before and 7 after\n");
}

// A full disk under the history, through the fault-injecting host: the first write, the
// history's, fails; nothing is written and nothing of the entry is left.
TEST_F(HistoryTest, AFullDiskUnderTheHistoryStopsApply) {
  FaultyHostFiles faulty(drive_);
  // Every write fails, not just one, so the layout could not have been written either. The error
  // text shows which write came first: it names the copy in the history, not the layout.
  faulty.FailEvery(HostCall::kWrite, kDiskFull);
  std::ostringstream out, err;
  KbdtableHost host{faulty, out, err};
  // The second field is the reason why there is no place for a history. Empty, it says the folder
  // can be used.
  host.history_place = {kHistory, ""};
  EXPECT_EQ(RunKbdtable({"apply", kConfig, kLayout}, host), 1);
  EXPECT_NE(err.str().find(": no rewrite: no copy of the old file could be kept: cannot write " +
                           kHistory + "/" + Sha256Hex(old_) + ".old (disk full)"),
            std::string::npos)
      << err.str();
  // The copy has to be kept before the layout is touched, so a refusal at that step finds the old
  // file whole.
  EXPECT_EQ(File(kLayout), old_);
  for (const std::string& name : drive_.Names(kHistory)) {
    EXPECT_FALSE(name.ends_with(".old")) << "left: " << name;
  }
}

TEST(HistoryTimeTest, IsTheUtcDateAndTimeOfDay) {
  EXPECT_EQ(HistoryTime(0), "1970-01-01 00:00:00 UTC");
  // 2000 is divisible by 400 and so a leap year, though most century years are not. The next value
  // is 86399 seconds later, the last second of the same day.
  EXPECT_EQ(HistoryTime(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(HistoryTime(951868799), "2000-02-29 23:59:59 UTC");
}

// deadkeys on a real folder: a history, none, or one that cannot be written make the same
// screens, status and file; only what is said afterwards differs.
class DeadkeysHistoryTest : public RunFixture {
 protected:
  // What one run shows while it works, the file it leaves, and what is said once it has ended.
  // Only the last may vary with the history.
  struct Seen {
    int status;
    std::vector<std::string> rows;
    std::string layout;
    std::vector<std::string> explained;
  };
  // Puts the layout, the configuration and the display back to their starting state, so runs can
  // be compared with each other. The history is not reset: a test that needs it empty has to clear
  // it between runs.
  Seen RunOn(HostFiles& host) {
    drive.Put(kSpanishLayout, old_);
    drive.Put(kSpanishConfig, CommonConfig());
    display = FakeDisplay();
    int status = RunWith(host, "1\r");
    return {status, Rows(), drive.Read(kSpanishLayout), ExplainEnding(ending)};
  }
  std::string LayoutPath() const { return drive.root().string() + "/" + kSpanishLayout; }

  const std::string old_ = MakeLayout(435);
  std::unique_ptr<HostFiles> real_ = MakeHostFiles();
};

TEST_F(DeadkeysHistoryTest, TheScreensStatusAndFileDoNotDependOnTheHistory) {
  Seen kept = RunOn(*real_);
  ASSERT_EQ(kept.status, 0);
  ASSERT_EQ(kept.explained.size(), 1u);
  EXPECT_NE(kept.explained[0].find("; to undo it: kbdtable undo " + LayoutPath()),
            std::string::npos)
      << kept.explained[0];

  keep_history = false;
  Seen without = RunOn(*real_);
  keep_history = true;
  // The first run made this folder, so it must go before a plain file can take its name and block
  // the history.
  std::filesystem::remove_all(history.Folder());
  history.state().Put(std::filesystem::path(history.Folder()).filename().string(), "in the way");
  Seen blocked = RunOn(*real_);
  std::filesystem::remove(history.Folder());
  // A full disk under the first write, the history's own.
  Seen disk_full;
  {
    // A run without a fault finds the number of the first write. Calls are counted from 1 and the
    // log from 0, hence the added 1, and first == 0 in the loop's condition stops the search at
    // the first match.
    FaultyHostFiles counting(*real_);
    RunOn(counting);
    int first = 0;
    for (std::size_t i = 0; i < counting.Log().size() && first == 0; ++i) {
      if (counting.Log()[i].what == HostCall::kWrite) first = static_cast<int>(i) + 1;
    }
    // The counting run left a history behind. Unless it is cleared, the failing run could make
    // other calls than the one counted, and the number would point at the wrong one.
    std::filesystem::remove_all(history.Folder());
    FaultyHostFiles failing(*real_, first, kDiskFull);
    disk_full = RunOn(failing);
  }
  for (const Seen* other : {&without, &blocked, &disk_full}) {
    EXPECT_EQ(other->status, kept.status);
    EXPECT_EQ(other->rows, kept.rows);
    EXPECT_EQ(other->layout, kept.layout);
  }
  // The same sentence as with a history, cut where the undo is offered.
  EXPECT_EQ(without.explained, (std::vector<std::string>{kept.explained[0].substr(
                                   0, kept.explained[0].find("; to undo it"))}));
  // Where kbdtable refuses to rewrite without a copy, deadkeys goes on and gives this warning
  // after it has ended.
  const std::string no_copy = "deadkeys: warning: no copy of the old " + LayoutPath() +
                              " was kept, so this update cannot be undone: ";
  ASSERT_EQ(blocked.explained.size(), 2u);
  EXPECT_EQ(blocked.explained[0], without.explained[0]) << "no undo is named";
  EXPECT_EQ(blocked.explained[1], no_copy + "cannot make the history's folder " + history.Folder() +
                                      ": " + history.Folder() +
                                      " is a file where a folder should be: move it away");
  ASSERT_EQ(disk_full.explained.size(), 2u);
  // Searching backwards from position 0 can only match at the very start, so this tests a prefix.
  // The copy's name, a digest, comes after it and is left out.
  EXPECT_EQ(disk_full.explained[1].rfind(no_copy + "cannot write " + history.Folder(), 0), 0u)
      << disk_full.explained[1];
  EXPECT_NE(disk_full.explained[1].find(".old (disk full)"), std::string::npos);
}

// Undo after deadkeys, through kbdtable on the same folder: the old bytes exactly.
TEST_F(DeadkeysHistoryTest, UndoAfterDeadkeysGivesBackTheOldBytes) {
  Seen run = RunOn(*real_);
  ASSERT_EQ(run.status, 0);
  ASSERT_NE(run.layout, old_);
  std::ostringstream out, err;
  KbdtableHost host{*real_, out, err};
  // Both programs must be given the same folder, or undo would find no entry for the layout.
  host.history_place = history.Place();
  EXPECT_EQ(RunKbdtable({"undo", LayoutPath()}, host), 0) << err.str();
  EXPECT_EQ(drive.Read(kSpanishLayout), old_);
  EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
  std::vector<HistoryEntry> entries = history.Entries(LayoutPath());
  // One entry for the update and one for the undo, oldest first.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].program, "deadkeys");
  EXPECT_EQ(entries[0].time, kRunTime);
  EXPECT_EQ(entries[0].old_digest, Sha256Hex(old_));
  // The new digest must be that of the file as deadkeys left it: undo without force relies on this
  // match to know that nobody has written since.
  EXPECT_EQ(entries[0].new_digest, Sha256Hex(run.layout));
  EXPECT_EQ(entries[1].program, "kbdtable undo");
}

}  // namespace
}  // namespace deadkeys
