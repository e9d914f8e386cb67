// kbdtable apply against the program itself: for the same layout, configuration and keyboard,
// apply writes exactly the bytes a run of deadkeys writes, and refuses exactly what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

#include "kbdtable/config_check.h"
#include "kbdtable/kbdtable_program.h"
#include "services/host/host_factory.h"
#include "services/text/code_pages.h"
#include "services/text/error.h"
#include "services/text/utf8.h"
#include "support/apply_run.h"
#include "support/faulty_host_files.h"
#include "support/layout_samples.h"
#include "support/random_tables.h"
#include "support/run_fixture.h"
#include "support/sample_drive.h"

namespace deadkeys {
namespace {

struct Outcome {
  int status = 0;
  std::string layout_after;
};

class KbdtableApplyTest : public RunFixture {
 protected:
  // deadkeys on the drive, choosing the keyboard and, when asked, answering the version question.
  Outcome RunDeadkeys(const std::string& layout, const std::string& config, int keyboard,
                      bool go_on) {
    const char* layout_file = keyboard == 1 ? kSpanishLayout : kPortugueseLayout;
    drive.Put(layout_file, layout);
    drive.Put(keyboard == 1 ? kSpanishConfig : kPortugueseConfig, config);
    display = FakeDisplay();
    int status = Run(std::to_string(keyboard) + "\r" + (go_on ? "s\r" : "n\r"));
    return {status, drive.Read(layout_file)};
  }

  // kbdtable apply on a copy of the same files elsewhere; the keyboard comes from the name.
  // As is, it writes what check rejects, as deadkeys does.
  Outcome RunApply(const std::string& layout, const std::string& config, int keyboard,
                   bool other_version, bool as_is = true) {
    std::string layout_file = keyboard == 1 ? "KBDSP.KBD" : "KBDPO.KBD";
    apply_drive_.Put(layout_file, layout);
    apply_drive_.Put("config.txt", config);
    std::vector<std::string> arguments = {"apply", (apply_drive_.root() / "config.txt").string(),
                                          (apply_drive_.root() / layout_file).string()};
    if (other_version) arguments.push_back("--other-version");
    if (as_is) arguments.push_back("--as-is");
    std::unique_ptr<HostFiles> files = MakeHostFiles();
    int status = ApplyWith(*files, arguments);
    for (const std::string& name : apply_drive_.List("")) {
      EXPECT_TRUE(name == "KBDSP.KBD" || name == "KBDPO.KBD" || name == "config.txt")
          << "left beside the layout: " << name;
    }
    return {status, apply_drive_.Read(layout_file)};
  }

  // Any command, on the real host with the tests' history: its status, and its output with
  // what it said on standard error after it.
  std::pair<int, std::string> Kbdtable(const std::vector<std::string>& arguments) {
    std::unique_ptr<HostFiles> files = MakeHostFiles();
    std::ostringstream out, err;
    KbdtableHost host{*files, out, err};
    host.history_place = history.Place();
    int status = RunKbdtable(arguments, host);
    return {status, out.str() + err.str()};
  }

  int ApplyWith(HostFiles& files, const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    KbdtableHost host{files, out, err};
    host.history_place = history.Place();
    int status = RunKbdtable(arguments, host);
    last_apply_err_ = err.str();
    return status;
  }

  // Both ways with the same inputs: the same status and the same file afterwards. Returns
  // the status of apply as is.
  int ExpectTheSame(const std::string& layout, const std::string& config, int keyboard, bool go_on,
                    const std::string& what) {
    SCOPED_TRACE(what);
    Outcome deadkeys = RunDeadkeys(layout, config, keyboard, go_on);
    Outcome apply = RunApply(layout, config, keyboard, go_on);
    EXPECT_EQ(apply.status, deadkeys.status) << last_apply_err_;
    EXPECT_EQ(apply.layout_after, deadkeys.layout_after) << last_apply_err_;
    if (deadkeys.status != 0) {
      EXPECT_EQ(apply.layout_after, layout) << "a refusal leaves the file as it was";
      EXPECT_NE(last_apply_err_.find("no rewrite: "), std::string::npos) << last_apply_err_;
    }
    // Without --as-is, what check rejects is refused too, and nothing else.
    bool rejected = FirstError(CheckConfigurationFile(config, CodePage::kWindows1252)) != nullptr;
    Outcome verdict = RunApply(layout, config, keyboard, go_on, false);
    EXPECT_EQ(verdict.status, deadkeys.status == 0 && !rejected ? 0 : 1) << last_apply_err_;
    EXPECT_EQ(verdict.layout_after, verdict.status == 0 ? deadkeys.layout_after : layout);
    if (deadkeys.status == 0 && rejected) {
      ++written_though_rejected_;
      EXPECT_NE(last_apply_err_.find("no rewrite: check rejects the configuration: line "),
                std::string::npos)
          << last_apply_err_;
    }
    return apply.status;
  }

  TempDrive apply_drive_;
  std::string last_apply_err_;
  int written_though_rejected_ = 0;  // by deadkeys
};

TEST_F(KbdtableApplyTest, WritesWhatDeadkeysWritesOnTheSampleDrive) {
  std::string spanish = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD");
  std::string portuguese = testing::SampleFile("WINDOWS/SYSTEM/KBDPO.KBD");
  std::string spanish_config = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT");
  std::string portuguese_config = testing::SampleFile("WINDOWS/SYSTEM/KBDPO.TXT");
  ExpectTheSame(spanish, spanish_config, 1, false, "Spanish");
  ExpectTheSame(portuguese, portuguese_config, 2, false, "Portuguese");
  // The Spanish file chosen as Portuguese: refused, or rewritten from where its table is.
  ExpectTheSame(spanish, portuguese_config, 2, false, "Spanish as Portuguese, no");
  ExpectTheSame(spanish, portuguese_config, 2, true, "Spanish as Portuguese, yes");
  EXPECT_NE(RunApply(spanish, spanish_config, 1, false).layout_after, spanish);
  // The largest layout both read is 32 767 bytes (the old table's room filled with bytes that
  // leave its start where it is); one byte more and both refuse.
  std::string largest = spanish + std::string(32767 - spanish.size(), 'z');
  ExpectTheSame(largest, spanish_config, 1, false, "32767 bytes");
  EXPECT_EQ(RunApply(largest, spanish_config, 1, false).status, 0) << last_apply_err_;
  ExpectTheSame(largest + "z", spanish_config, 1, false, "32768 bytes");
  EXPECT_NE(RunApply(largest + "z", spanish_config, 1, false).status, 0);
}

// A configuration of random lines, now and then one that check only warns about (repeated
// bases, a comment after the blank, a zero byte), that check rejects though deadkeys writes it
// (high bytes that read as UTF-8, a line over the limit) or that deadkeys refuses (no blank, a
// short result line, a zero byte, fewer than ten lines, too many entries).
std::string RandomConfiguration(std::mt19937& random) {
  std::uniform_int_distribution<int> size(0, 12), letter('a', 'z'), high(0xA0, 0xFF), odds(0, 30);
  std::vector<std::string> lines;
  for (int group = 0; group < 5; ++group) {
    std::string bases, results;
    for (int i = size(random); i > 0; --i) bases += static_cast<char>(letter(random));
    for (std::size_t i = 0; i <= bases.size(); ++i) results += static_cast<char>(high(random));
    switch (odds(random)) {
      case 0:
        bases += "a";
        break;  // no blank: refused
      case 1:
        results.pop_back();
        break;  // short: refused
      case 2:
        results[0] = '\0';
        break;  // zero byte
      case 3:
        bases = std::string(120, 'q') + bases;
        results = std::string(120, '\xE9') + results;
        break;
      case 4:
        bases = "aa" + bases;
        results = "\xE1\xE1" + results;
        break;  // repeated base
      case 5:
        bases = "a " + std::string(252, 'c') + bases;
        break;  // a comment past the limit: the rest is read as the result line
      default:
        break;
    }
    lines.push_back(bases + " " + (odds(random) == 0 ? "comment" : ""));
    lines.push_back(results);
  }
  if (odds(random) == 0) lines.resize(7);
  return ConfigText(lines);
}

// The 150 generated cases in three shards, each a test of its own so that they run side by
// side (each shard draws every case, and runs every third one).
constexpr int kShards = 3;
class KbdtableApplyShardTest : public KbdtableApplyTest,
                               public ::testing::WithParamInterface<int> {};

TEST_P(KbdtableApplyShardTest, WritesWhatDeadkeysWritesOnGeneratedCases) {
  std::mt19937 random(1812);
  std::uniform_int_distribution<int> keyboard(1, 2), coin(0, 1), start(0, 5);
  int written = 0;
  for (int round = 0; round < 150; ++round) {
    // Mostly a table where the keyboard's layout has it; now and then elsewhere.
    std::string layout;
    int table_start_choice = start(random);
    if (table_start_choice == 0) {
      layout = MakeLayout(440);
    } else if (table_start_choice == 1) {
      layout = MakeLayout(18);
    } else {
      layout = testing::RandomWrittenLayout(random);
    }
    std::string config = RandomConfiguration(random);
    int chosen = keyboard(random);
    bool go_on = coin(random) == 1;
    if (round % kShards != GetParam()) continue;
    if (ExpectTheSame(layout, config, chosen, go_on, "round " + std::to_string(round)) == 0) {
      ++written;
    }
  }
  // Together the shards write more than 40 and, of those, check rejects more than 10 (43 and
  // 11 with this seed); no shard holds much less than its third.
  EXPECT_GT(written, 10);
  EXPECT_GT(written_though_rejected_, 1);
}

// The bytes of a Windows-1252 text as UTF-8, as an editor saves it.
std::string AsUtf8(const std::string& windows_1252) {
  std::string utf8;
  for (char c : windows_1252) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      AppendUtf8(utf8, *CodePageCharacter(CodePage::kWindows1252, byte));
    }
  }
  return utf8;
}

// The sample's configuration saved as UTF-8: deadkeys writes its bytes, apply refuses them
// unless told, and show flags the table they make; read as the draft it is, it gives the
// sample's own table.
TEST_F(KbdtableApplyTest, AUtf8ConfigurationIsWrittenByDeadkeysAndFlaggedByShow) {
  const std::string layout = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.KBD");
  const std::string plain = testing::SampleFile("WINDOWS/SYSTEM/KBDSP.TXT");
  const std::string utf8 = AsUtf8(plain);
  Outcome deadkeys = RunDeadkeys(layout, utf8, 1, false);
  ASSERT_EQ(deadkeys.status, 0);
  EXPECT_EQ(RunApply(layout, utf8, 1, false, false).status, 1);
  EXPECT_NE(last_apply_err_.find("give --encoding utf-8 to apply a UTF-8 file, or --as-is"),
            std::string::npos)
      << last_apply_err_;
  EXPECT_EQ(RunApply(layout, utf8, 1, false).layout_after, deadkeys.layout_after);

  std::string written = (apply_drive_.root() / "KBDSP.KBD").string();
  auto [status, shown] = Kbdtable({"show", written});
  EXPECT_EQ(status, 1);
  EXPECT_NE(shown.find("\nProblems:\n  entries 1 and 2 (\xC2\xB4 a, \xC2\xB4 e): their results "
                       "look like UTF-8 read as single bytes ('\xC3\xA1' as C3 A1), as a "
                       "configuration saved as UTF-8 gives them; write the table again from the "
                       "configuration saved as Windows-1252, or give apply --encoding utf-8 to "
                       "write a UTF-8 one; or put the old table back with kbdtable undo " +
                       written + "\n"),
            std::string::npos)
      << shown;

  std::string config = (apply_drive_.root() / "config.txt").string();
  EXPECT_EQ(Kbdtable({"apply", "--encoding", "utf-8", config, written}).first, 0);
  Outcome from_plain = RunDeadkeys(layout, plain, 1, false);
  EXPECT_EQ(apply_drive_.Read("KBDSP.KBD"), from_plain.layout_after);
  auto [plain_status, plain_shown] = Kbdtable({"show", written});
  EXPECT_EQ(plain_status, 0) << plain_shown;
}
INSTANTIATE_TEST_SUITE_P(Shards, KbdtableApplyShardTest, ::testing::Range(0, kShards));

// A host call that fails, in the history or in the rewrite: the layout is the old file, with
// no entry, and the run failed; or, when only the folder's flush (or its release) after the
// rename failed, the whole new one is in place, its old bytes kept, and the run succeeded with
// a notice. No staging file is left, beside the layout or in the history.
TEST(KbdtableApplyFailureTest, AFailureAtAnyHostCallLeavesTheOldFileOrTheWholeNewOne) {
  ApplyRun run;
  std::unique_ptr<HostFiles> real = MakeHostFiles();
  std::vector<HostCall> calls = run.CallsOfAGoodRun(*real);
  ASSERT_FALSE(calls.empty()) << run.said;
  ASSERT_NE(run.new_layout, run.old_layout);
  ASSERT_NE(run.commit_call, 0);
  for (int k = 1; k <= static_cast<int>(calls.size()); ++k) {
    HostCall call = calls[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE("call " + std::to_string(k) + ", " + HostCallName(call));
    run.LayOut();
    FaultyHostFiles failing(*real, k, kDiskFull);
    int status = run.Apply(failing);
    // A few failures harm nothing (a look that is only an optimisation); the rest refuse.
    if (k > run.commit_call || status == 0) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(run.Layout(), run.new_layout);
      if (k > run.commit_call) {
        EXPECT_NE(run.said.find("could not be flushed"), std::string::npos) << run.said;
      }
      EXPECT_EQ(run.Entries().size(), 1u);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(run.Layout(), run.old_layout);
      EXPECT_TRUE(run.Entries().empty()) << "a rewrite that failed leaves no entry";
    }
    EXPECT_EQ(run.Broken(), std::nullopt);
    EXPECT_TRUE(run.OnlyTheTwoFiles());
  }
}

}  // namespace
}  // namespace deadkeys
