/*
 * Runs the whole update on a temporary drive folder with scripted keys and compares the screen
 * rows, the exit status, the files left behind and the explanation given after the run with what
 * they must be. Run and RunWith leave their outcome in the fixture: the screen in display, the
 * rows at the pause in rows_during_pause and the result in ending, so a check always concerns the
 * latest run. Successful runs are compared with the bytes ExpectedCommonUpdate builds. Runs that
 * fail come mainly from a table of Ending cases, which Lay turns into a drive for kbdtable apply
 * and then for the update. The last test makes the host file calls fail one after another.
 */
#include "run/update_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "kbdtable/config_check.h"
#include "kbdtable/kbdtable_program.h"
#include "run/ending_explanation.h"
#include "services/host/host_factory.h"
#include "services/host/read_only_wording.h"
#include "services/text/cp437.h"
#include "services/text/error.h"
#include "support/faulty_host_files.h"
#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

using UpdateRunTest = RunFixture;
using namespace std::string_literals;

// kPrompt and kQuestion end in a blank because the typed reply is echoed right behind them: the
// tests compare a row with kPrompt + "1" or kQuestion + "no".
const std::string kPrompt = "    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir? ";
const std::string kQuestion = "  Diferente versión de .kbd, seguir? s<CR>=sí? ";
const std::string kNotCompleted = "    Proceso no completado";
const std::string kWrongFile = "    Fichero kbd incorrecto";
const std::string kClosing = "    Puede cerrar esta pantalla con click en [X]";

// The file the update must write from CommonConfig() for a layout made by MakeLayout(start):
// built here byte by byte, independently of the writer.
std::string ExpectedCommonUpdate(const std::string& old, int start, int choice) {
  // The table is stored as all pairs (dead key, base character) followed by all results in the
  // same order, so the two strings grow together but are joined only at the end.
  std::string pairs, results;
  const std::string dead_keys = kSpanishDeadKeys;
  // The blank that ends a group is an entry too, with the bare accent as its result. That gives 6
  // + 6 + 6 + 6 + 3 = 27 entries, the number shown on the completion screen. A change here has to
  // keep each string as long as its partner in outputs and equal to what CommonConfig() says.
  const std::string bases[5] = {"aeiou ", "aeiou ", "aeiou ", "aeiou ", "ao "};
  const std::string outputs[5] = {"\xE1\xE9\xED\xF3\xFA\xB4", "\xE0\xE8\xEC\xF2\xF9`",
                                  "\xE2\xEA\xEE\xF4\xFB^", "\xE4\xEB\xEF\xF6\xFC\xA8", "\xE3\xF5~"};
  for (int group = 0; group < 5; ++group) {
    for (char base : bases[group]) pairs += std::string{dead_keys[group], base};
    results += outputs[group];
  }
  // For the common configuration this is 27 results + 54 bytes of pairs + 405 + choice: 487 for
  // Spanish (1) and 488 for Portuguese (2). The start of the table plays no part in it.
  int size_field = static_cast<int>(results.size() + pairs.size()) + 405 + choice;
  // start is the position of the first pair, counted from 1. With 435 the prefix keeps 432 bytes;
  // the entry count is then byte 433, the zero byte 434, and the pairs begin at 435 again.
  std::string prefix = old.substr(0, start - 3);
  // The low byte goes first: 487 is stored as 231 and 1 (1 * 256 + 231). The two bytes are the
  // 13th and 14th of the file for every start used here.
  prefix[12] = static_cast<char>(size_field % 256);
  prefix[13] = static_cast<char>(size_field / 256);
  // The '\0' is added as a single char, so it becomes a byte of the file; written as a string
  // literal it would add nothing. Whatever followed the old prefix is dropped, including the old
  // table.
  return prefix + static_cast<char>(results.size()) + '\0' + pairs + results;
}

TEST_F(UpdateRunTest, SpanishUpdateRewritesTheLayoutAndShowsTheCompletionScreen) {
  std::string old = MakeLayout(435);
  drive.Put(kSpanishLayout, old);
  drive.Put(kSpanishConfig, CommonConfig());
  EXPECT_EQ(Run("1\r"), 0);
  EXPECT_EQ(drive.Read(kSpanishLayout), ExpectedCommonUpdate(old, 435, 1));
  EXPECT_EQ(drive.Read(kSpanishConfig), CommonConfig());

  // The vector counts from 0 and Row() from 1, so begin() + 9 is row 10, the row of the prompt.
  // The fifteen rows expected reach down to row 24, the last one.
  std::vector<std::string> pause(rows_during_pause.begin() + 9, rows_during_pause.end());
  EXPECT_EQ(pause,
            (std::vector<std::string>{
                kPrompt + "1",
                "",
                "    Terminado. El fichero c:\\windows\\system\\kbdsp.kbd ha sido actualizado",
                "",
                "    según la configuración en: c:\\windows\\system\\kbdsp.txt",
                "",
                "    Esta pantalla debe cerrarse en dos segundos",
                "",
                "",
                "    deadkeys " DEADKEYS_VERSION,
                "",
                "",
                "    Entradas de composición: 27",
                "",
                "",
            }));
  // The closing line comes on row 24 and its line end scrolls the screen by one.
  EXPECT_EQ(Row(23), kClosing);
  // After the scroll each row stands one higher than during the pause: the count of entries was on
  // row 22 (index 21) and is now on row 21, and the completion line has gone from row 12 to row
  // 11.
  EXPECT_EQ(Row(21), "    Entradas de composición: 27");
  EXPECT_EQ(Row(11),
            "    Terminado. El fichero c:\\windows\\system\\kbdsp.kbd ha sido actualizado");
  EXPECT_EQ(Row(24), "");
  // The folder holds the two files and nothing else, so the staging file used for the rewrite must
  // be gone by the end of the run.
  EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
}

// Choice 2 changes three things at once: the file names, the start expected without a question
// (436) and the size field (488). The blanks typed before the 2 must not matter.
TEST_F(UpdateRunTest, PortugueseUpdateNamesItsOwnFiles) {
  std::string old = MakeLayout(436);
  drive.Put(kPortugueseLayout, old);
  drive.Put(kPortugueseConfig, CommonConfig());
  EXPECT_EQ(Run("  2\r"), 0);
  EXPECT_EQ(drive.Read(kPortugueseLayout), ExpectedCommonUpdate(old, 436, 2));
  EXPECT_EQ(rows_during_pause[11],
            "    Terminado. El fichero c:\\windows\\system\\kbdpo.kbd ha sido actualizado");
  EXPECT_EQ(rows_during_pause[13], "    según la configuración en: c:\\windows\\system\\kbdpo.txt");
}

// The second run has to find the table at the same start in the file the first one wrote. The keys
// hold no answer to the version question, so a marker that had moved would stop the second run
// instead of letting it return 0.
TEST_F(UpdateRunTest, RunningTwiceGivesTheSameFile) {
  drive.Put(kSpanishLayout, MakeLayout(435));
  drive.Put(kSpanishConfig, CommonConfig());
  ASSERT_EQ(Run("1\r"), 0);
  std::string first = drive.Read(kSpanishLayout);
  ASSERT_EQ(Run("1\r"), 0);
  EXPECT_EQ(drive.Read(kSpanishLayout), first);
}

TEST_F(UpdateRunTest, NamesAreMatchedWithoutRegardToCase) {
  std::string old = MakeLayout(435);
  drive.Put("windows/System/kbdsp.kbd", old);
  drive.Put("windows/System/KbdSp.Txt", CommonConfig());
  // The reply is read as a number and not compared as text, so 1.00000001 counts as the choice 1.
  EXPECT_EQ(Run("1.00000001\r"), 0);
  EXPECT_EQ(drive.Read("windows/System/kbdsp.kbd"), ExpectedCommonUpdate(old, 435, 1));
  // The rewrite must keep the name as it is spelled on the drive. A new file renamed to KBDSP.KBD
  // would show up in this list, either in place of kbdsp.kbd or beside it.
  EXPECT_EQ(drive.List("windows/System"), (std::vector<std::string>{"KbdSp.Txt", "kbdsp.kbd"}));
}

// A run that does not complete. The screen's lines from row 11 on (those that are messages are
// kept for the normal screen), no pause and no closing line, exit status 1, the files as given;
// the English explanation once the run is over; and kbdtable apply, on the same files, refusing
// too, its last line saying why. "{C}" stands for the drive folder.
struct Ending {
  // Most cases fill this struct by position, so the order of the fields is part of the table
  // below. A new field belongs at the end with a default value; put anywhere else, it shifts the
  // values of the cases that follow this order.
  const char* what;
  std::string layout;  // "-": none; "/": a folder in its place
  std::string config;  // "-": none
  // Each reply ends with \r. The test also compares this string as a whole: exactly "1\rs\r" makes
  // it pass --other-version to apply, while "1\rS\r" and "1\rs \r" do not, as those replies do not
  // confirm the question.
  std::string keys;
  std::vector<std::string> rows;       // from row 11 on
  std::vector<std::string> explained;  // standard error after the run
  // kbdtable apply's last line on standard error, with --other-version where the keys answer
  // the version question "s"; empty where apply does not meet the failure (the dialogue's,
  // the terminal's, a file's permissions).
  std::string apply_says{};
  // A missing layout needs "" here, since the update creates the file empty before it refuses it.
  // The raced cases need the other program's content.
  std::string layout_after = "=";  // "=": as it was
  GraphicsModeRefusal display{};   // a display that cannot take the graphics mode, and why
  bool read_only = false;
  bool no_system_folder = false;
  // What another program does to the drive while the run waits, once it has read the layout
  // and made its staging file; nothing for most.
  std::function<void(TempDrive&)> meanwhile = nullptr;
};

// The host's files, with another program's act between the read and the rename: right after
// the staging file is made.
class Meanwhile {
 public:
  // The hook keeps the address of this object and a reference to the drive, so the object must
  // stay where it was made and the drive must outlive it. It is meant as a local variable around
  // one run.
  Meanwhile(const std::function<void(TempDrive&)>& act, TempDrive& drive)
      : real_(MakeHostFiles()), files(*real_) {
    files.after_call = [this, act, &drive](int call) {
      // Calls are numbered from 1 and the log from 0, hence call - 1. With an empty act the hook
      // does nothing, which lets the same wrapper serve the cases where no other program
      // interferes.
      if (done_ || !act || files.Log()[call - 1].what != HostCall::kCreateStaging) return;
      done_ = true;
      act(drive);
    };
  }

 private:
  // Has to be declared before files: members are initialised in the order of their declaration,
  // and files is built from *real_. Moving this below files would dereference a pointer that is
  // not yet set.
  std::unique_ptr<HostFiles> real_;

 public:
  FaultyHostFiles files;

 private:
  // Keeps the act to the first staging file. Should a run make another one, the other program does
  // not strike again.
  bool done_ = false;
};

// Each case is laid out afresh by Lay, so the cases do not depend on their order. ApplyOnDrive and
// the update run see the same files and the same act of another program, which is what makes their
// refusals comparable.
class RunEndingTest : public RunFixture {
 protected:
  // Builds the drive for one case and resets what the fixture remembers of the run before, so it
  // must be called before each run whose screen or pauses are checked. The configuration goes too,
  // as it lies under WINDOWS.
  void Lay(const Ending& c) {
    // A read-only layout of the case before would stop the removal on Windows.
    std::error_code ignored;
    // The error is ignored on purpose: before the first case, and after a case without a system
    // folder, there is no such file to change.
    std::filesystem::permissions(drive.root() / kSpanishLayout, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(drive.root() / "WINDOWS");
    std::filesystem::create_directories(drive.root() / "WINDOWS/SYSTEM");
    // remove() takes away only an empty folder, so this has to come before any file is put in it.
    // The case that sets the flag gives "-" for both files.
    if (c.no_system_folder) std::filesystem::remove(drive.root() / "WINDOWS/SYSTEM");
    if (c.layout == "/") {
      std::filesystem::create_directories(drive.root() / kSpanishLayout);
    } else if (c.layout != "-") {
      drive.Put(kSpanishLayout, c.layout);
    }
    if (c.config != "-") drive.Put(kSpanishConfig, c.config);
    // The write permission is taken away last, when the content is already in the file.
    if (c.read_only) {
      using std::filesystem::perms;
      std::filesystem::permissions(drive.root() / kSpanishLayout,
                                   perms::owner_read | perms::group_read | perms::others_read);
    }
    display = FakeDisplay();
    // The test later requires that the run did not wait at all, so waits left from an earlier run
    // would make it fail.
    timer.waits.clear();
    // kUnknown stands for a display that works. Any other cause makes the switch to graphics mode
    // fail, with the case's window size or terminal type as the reason to be explained.
    if (c.display.cause != GraphicsModeRefusal::Cause::kUnknown) {
      display.can_take_graphics_mode = false;
      display.refusal = c.display;
    }
  }

  // kbdtable apply on the drive's Spanish files: its status and what it wrote on standard
  // error.
  std::pair<int, std::string> ApplyOnDrive(bool other_version,
                                           const std::function<void(TempDrive&)>& meanwhile) {
    std::string root = drive.root().string();
    // Apply takes the configuration first and the layout second. Both are full paths on the host,
    // unlike the update, which finds its files from the drive folder and the chosen keyboard.
    std::vector<std::string> arguments = {"apply", root + "/" + kSpanishConfig,
                                          root + "/" + kSpanishLayout};
    if (other_version) arguments.push_back("--other-version");
    Meanwhile files(meanwhile, drive);
    std::ostringstream out, err;
    KbdtableHost host{files.files, out, err};
    host.history_place = history.Place();
    // The order inside the braces matters: the elements of a braced list are evaluated from left
    // to right, so apply has run before its error text is read. As arguments of an ordinary
    // function call the two could be evaluated the other way round.
    return {RunKbdtable(arguments, host), err.str()};
  }
};

// Drops one line end and then takes what follows the last one left: "a\nb\n" gives "b", a text
// without a line end gives itself, and an empty text stays empty.
std::string LastLine(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);  // npos + 1 is 0
}

// "{C}" is a placeholder, so these constants can be built before a drive exists. WithDrive puts
// the real folder in before a comparison; a text compared without it would never match.
const std::string kLayout = "{C}/WINDOWS/SYSTEM/KBDSP.KBD";
const std::string kConfig = "{C}/WINDOWS/SYSTEM/KBDSP.TXT";
const std::string kCheckHint = "hint: kbdtable check " + kConfig;
const std::string kShowHint = "hint: kbdtable show " + kLayout;
const std::string kDriveHint = "hint: --drive-c names the folder that holds WINDOWS/SYSTEM";
// The message is filled up to 28 columns, 17 characters and 11 blanks. The cases append the number
// that follows it on the screen, such as " 2" or " 4".
const std::string kInvalid = "función no válida" + std::string(11, ' ');
const std::string kConfigMissing = "fichero kbdsp.txt no encontrado, en  2 , cerrar";
const std::string kNoRewrite = "kbdtable: " + kLayout + ": no rewrite: ";
const std::string kNoConfig = "kbdtable: " + kConfig + ": cannot read: file not found";
const std::vector<std::string> kConfigMissingExplained = {
    "deadkeys: the configuration file c:\\windows\\system\\kbdsp.txt was not found: there is no " +
        kConfig + " (in any letter case)",
    "hint: create " + kConfig + "; to start from the current table: kbdtable export " + kLayout +
        " -o " + kConfig};

// The caller words what was found, because a file of one byte cannot be described by its first
// two: compare the cases "MZ" (4D 5A) and "D" (44).
std::string NotDs(const std::string& found) {
  return "the file does not start with \"DS\" (44 53): " + found;
}
// The text in why is appended as it stands, so it has to bring its own blank or semicolon, as in "
// (a line ends at a carriage return)" and "; a byte 0x1A ends the file; nothing after it is read".
std::string TooFewLines(int lines, const std::string& why) {
  return "the file ends after line " + std::to_string(lines) +
         "; it needs ten, a base line and a result line for each of the five dead keys" + why;
}
const std::string kOtherVersion =
    "its composition table starts at position 440, not at 435 as in the Spanish layout";
const std::vector<std::string> kOtherVersionExplained = {
    "deadkeys: " + kLayout + ": " + kOtherVersion + "; the update was not confirmed", kShowHint};
const std::string kOtherVersionApply =
    kNoRewrite + kOtherVersion + "; give --other-version to rewrite it anyway";
const std::string kNoBlank =
    "lines 3 and 4: the base line for dead key 2 has no blank; its base characters must end "
    "with one (the blank stands for the space bar)";
const std::string kNoBlankInGroupOne =
    "lines 1 and 2: the base line for dead key 1 has no blank; its base characters must end "
    "with one (the blank stands for the space bar)";
// The length is that of the whole line before the cut and without its line end: 272 letters and a
// blank make 273, and "a " with 300 letters makes 302.
std::string TooLong(int length) {
  return "the line has " + std::to_string(length) +
         " bytes; a line holds at most 254 (the reader cuts it after 255)";
}
const std::string kStripped =
    "no base line has a blank to end its base characters: an editor probably stripped the "
    "trailing blanks; put one back at the end of each base line, and keep them by turning off "
    "the editor's removal of trailing whitespace for this file (in .editorconfig: "
    "trim_trailing_whitespace = false)";
// marks lists the signs of a draft that were found in the file. With line feeds alone it is "LF
// line ends"; letters in UTF-8 and \xHH escapes are named before it.
std::string EncodeHint(const std::string& marks) {
  return "hint: the file reads as a UTF-8 draft (" + marks +
         "): move it to kbdsp.utf8.txt, say, and write the configuration from it with kbdtable "
         "encode kbdsp.utf8.txt -o " +
         kConfig;
}
// Belongs to the case with the base line "abc " and the result line "12": the blank at position 4
// is an entry as well, so four results are needed and only two are there.
const std::string kShortResults =
    "lines 9 and 10: the result line for dead key 5 has 2 bytes; the blank of its base line is at "
    "position 4, so it needs 4";
std::string ZeroByte(int line, int position) {
  return "line " + std::to_string(line) + ": zero byte at position " + std::to_string(position) +
         "; it would move the table's marker on the next run";
}
const std::string kTooEarly =
    "no zero byte marks a composition table far enough into the file: it would start at position "
    "1, too early for the dead keys and the size field before it (11 at the earliest)";
// The size field goes into bytes 13 and 14, while the dead keys stand before the table and move
// with it. With a start of 18 the two meet, so the rewrite is refused even after the version
// question was answered with s.
const std::string kSizeFieldOverDeadKey =
    "the table starts so early that the new size field would overwrite a dead key";
// The entry count is a single byte in the file, just before the zero byte that precedes the pairs,
// so 256 would not fit.
const std::string kTooManyEntries =
    "the configuration gives 256 entries; a layout holds at most 255";

// A base line of 273 bytes, its blank past the reader's cut.
const std::string kLongBaseLine =
    ConfigText({std::string(272, 'a') + " ", "12", "a ", "1 ", "a ", "1 ", "a ", "1 ", "a ", "1 "});
// Its rest is read as line 2, and the file ends a line later than it does.
const std::string kLongLineInAShortFile = ConfigText({"a " + std::string(300, 'x'), "x", "a "});
// What an editor that strips trailing blanks leaves.
const std::string kBlanksStripped =
    ConfigText({"aeiou", "12345 ", "a", "1 ", "a", "1 ", "a", "1 ", "", "1 "});
// Unlike both the old layout and the updated one, so reading it back afterwards proves that the
// other program's file is the one that stayed.
const std::string kTheirs = "DS their layout";
const std::string kChangedMeanwhile =
    "the layout was replaced or changed by another program while this run waited; run it again";

// What another program may do to the layout while a run waits.
void ReplaceLayout(TempDrive& drive) {
  // The rename puts a different file under the layout's name, whereas ChangeLayoutInPlace writes
  // to the name itself. A run has to notice both kinds of change.
  drive.Put("THEIRS", kTheirs);
  std::filesystem::rename(drive.root() / "THEIRS", drive.root() / kSpanishLayout);
}
void ChangeLayoutInPlace(TempDrive& drive) { drive.Put(kSpanishLayout, kTheirs); }
void LinkLayoutElsewhere(TempDrive& drive) {
  drive.Put("OUTSIDE", kTheirs);
  std::filesystem::remove(drive.root() / kSpanishLayout);
  std::error_code error;
  // The target is relative to the folder of the link: two steps up from WINDOWS/SYSTEM is the
  // drive folder, where OUTSIDE was just put. Reading the layout through the link gives the same
  // content as the fallback below, so one expected value serves both.
  std::filesystem::create_symlink("../../OUTSIDE", drive.root() / kSpanishLayout, error);
  // Where the host lets the tests make no link (wine), a file of theirs takes its place.
  if (error) drive.Put(kSpanishLayout, kTheirs);
}

// A run that another program's act interrupts while it waits: refused, and their file stays.
Ending Raced(const char* what, const std::string& layout, void (*act)(TempDrive&)) {
  // The files are faultless and the version is the expected one, so nothing but the act can stop
  // the run. The fields not named here keep their defaults.
  return {.what = what,
          .layout = layout,
          .config = CommonConfig(),
          .keys = "1\r",
          .rows = {"", kNotCompleted},
          .explained = {"deadkeys: " + kLayout + ": " + kChangedMeanwhile},
          .apply_says = "kbdtable: " + kLayout + ": " + kChangedMeanwhile,
          .layout_after = kTheirs,
          .meanwhile = act};
}

std::string TooManyEntriesConfig() {
  std::vector<std::string> lines;
  // Four groups of 61 entries (60 letters and the blank) and one of 12 make 4 * 61 + 12 = 256, one
  // more than a layout can hold. Each result line is as long as its base line, so the total is the
  // only fault.
  for (int group = 0; group < 4; ++group) {
    lines.push_back(std::string(60, 'a') + " ");
    lines.push_back(std::string(61, 'r'));
  }
  lines.push_back(std::string(11, 'a') + " ");
  lines.push_back(std::string(12, 'r'));
  return ConfigText(lines);
}

TEST_F(RunEndingTest, EachFailureLeavesTheLayoutAsItWasAndIsExplainedOnceTheRunIsOver) {
  using Cause = GraphicsModeRefusal::Cause;
  const std::string good = MakeLayout(435);
  // The only zero bytes are the last ten, and those do not count as the marker of a table. The
  // search therefore ends with start 1, which first raises the version question and is refused
  // once that is answered with s.
  const std::string early = "DS" + std::string(30, 'h') + std::string(10, '\0');
  // Seven complete lines: the result line of dead key 4 is the first one missing.
  const std::string seven_lines = ConfigText({"a ", "x", "a ", "x", "a ", "x", "a "});
  // What line feeds alone give.
  const std::string kLineFeedsAlone = TooFewLines(
      1, "; a line feed without a carriage return does not end a line; lines must end with CR LF");
  const std::string zero_result = ConfigText(
      {"aeiou ", "\xE1\xE9\xED\xF3\xFA\xB4", "aeiou ", "\xE0\0\xEC\xF2\xF9`"s, "aeiou ",
       "\xE2\xEA\xEE\xF4\xFB^", "aeiou ", "\xE4\xEB\xEF\xF6\xFC\xA8", "ao ", "\xE3\xF5~"});
  // The zero is an additional base character here, so the result line gets an additional x to
  // match it. Otherwise the case could be refused for a short result line instead of the zero
  // byte.
  const std::string zero_base = ConfigText(
      {"a\0eiou "s, "\xE1x\xE9\xED\xF3\xFA\xB4", "aeiou ", "\xE0\xE8\xEC\xF2\xF9`", "aeiou ",
       "\xE2\xEA\xEE\xF4\xFB^", "aeiou ", "\xE4\xEB\xEF\xF6\xFC\xA8", "ao ", "\xE3\xF5~"});
  // Some cases combine faults to fix which one is reported. The update opens the layout first,
  // creating it empty if need be, then looks for the configuration, and judges the layout's
  // content only after that: a layout that begins with "XS" and has no configuration is reported
  // as a missing configuration, not as a wrong file.
  const Ending cases[] = {
      {"layout missing: created empty, then refused",
       "-",
       CommonConfig(),
       "1\r",
       {kWrongFile},
       {"deadkeys: the layout file " + kLayout +
            " did not exist, so this run created it empty, as the original program did; an "
            "empty file is no layout file",
        "hint: put the layout file c:\\windows\\system\\kbdsp.kbd at " + kLayout +
            " in place of the empty one; --drive-c names the folder that holds WINDOWS/SYSTEM"},
       "kbdtable: " + kLayout + ": cannot read: file not found",
       ""},
      {"both missing",
       "-",
       "-",
       "1\r",
       {kConfigMissing},
       kConfigMissingExplained,
       "kbdtable: " + kLayout + ": cannot read: file not found",
       ""},
      {"configuration missing",
       good,
       "-",
       "1\r",
       {kConfigMissing},
       kConfigMissingExplained,
       kNoConfig},
      {"system folder missing",
       "-",
       "-",
       "1\r",
       {TrapLine(76, "error no previsto")},
       {"deadkeys: cannot open c:\\windows\\system\\kbdsp.kbd: there is no folder "
        "{C}/WINDOWS/SYSTEM (drive C is the folder {C})",
        kDriveHint},
       "",
       "-",
       {},
       false,
       true},
      {"read-only layout",
       good,
       CommonConfig(),
       "1\r",
       {TrapLine(75, "error no previsto")},
       {"deadkeys: the layout file " + kLayout + " may not be written (access denied); " +
            ReadOnlyReason(),
        "hint: make it writable, for instance: " + MakeWritableCommand(kLayout)},
       "",
       "=",
       {},
       true},
      {"a folder in the layout's place",
       "/",
       CommonConfig(),
       "1\r",
       {TrapLine(75, "error no previsto")},
       {"deadkeys: " + kLayout + " (c:\\windows\\system\\kbdsp.kbd) is a folder, not a file"}},
      {"wrong signature",
       "MZ" + good.substr(2),
       CommonConfig(),
       "1\r",
       {kWrongFile},
       {"deadkeys: " + kLayout + ": " + NotDs("its first two bytes are 4D 5A")},
       kNoRewrite + NotDs("its first two bytes are 4D 5A")},
      {"wrong signature, no configuration",
       "XS" + good.substr(2),
       "-",
       "1\r",
       {kConfigMissing},
       kConfigMissingExplained,
       kNoConfig},
      {"one byte",
       "D",
       CommonConfig(),
       "1\r",
       {kWrongFile},
       {"deadkeys: " + kLayout + ": " + NotDs("its one byte is 44")},
       kNoRewrite + NotDs("its one byte is 44")},
      {"over 32767 bytes",
       good + std::string(32768 - good.size(), 'z'),
       CommonConfig(),
       "1\r",
       {TrapLine(6, "error no previsto")},
       {"deadkeys: " + kLayout + ": the file has 32 768 bytes; a layout file holds at most 32 767"},
       kNoRewrite + "the file has 32 768 bytes; a layout file holds at most 32 767"},
      {"seven lines",
       good,
       seven_lines,
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + kConfig + ": " + TooFewLines(7, " (a line ends at a carriage return)"),
        kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " +
           TooFewLines(7, " (a line ends at a carriage return)")},
      {"0x1A in line 3",
       good,
       ConfigText({"a ", "x ", "a\x1A ", "x ", "a ", "x ", "a ", "x ", "a ", "x "}),
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + kConfig + ": " +
            TooFewLines(3, "; a byte 0x1A ends the file; nothing after it is read"),
        kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " +
           TooFewLines(3, "; a byte 0x1A ends the file; nothing after it is read")},
      {"saved with Unix line ends",
       good,
       "a \nx \na \nx \na \nx \na \nx \na \nx \n",
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + kConfig + ": " + kLineFeedsAlone, EncodeHint("LF line ends")},
       kNoRewrite + "deadkeys refuses the configuration: " + kLineFeedsAlone},
      {"a UTF-8 draft",
       good,
       "a \n\xC3\xA1\\x7F\n",
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + kConfig + ": " + kLineFeedsAlone,
        EncodeHint("UTF-8 letters, \\xHH escapes, LF line ends")},
       kNoRewrite + "deadkeys refuses the configuration: " + kLineFeedsAlone},
      {"a long line in a short file",
       good,
       kLongLineInAShortFile,
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + kConfig + " line 1: " + TooLong(302),
        "deadkeys: " + kConfig + ": " + TooFewLines(4, " (a line ends at a carriage return)"),
        kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " +
           TooFewLines(4, " (a line ends at a carriage return)")},
      {"reply out of range",
       good,
       CommonConfig(),
       "1e39\r",
       {TrapLine(6, "error no previsto")},
       {"deadkeys: the reply '1e39' is a number too large to keep; the largest is about "
        "3.4E+38"}},
      {"window one row short",
       good,
       CommonConfig(),
       "1\r",
       {},
       {"deadkeys: the terminal window is 80 x 23; the screen needs at least 80 x 24 (columns x "
        "rows)"},
       "",
       "=",
       {Cause::kWindowTooSmall, 23, 80, 24, 80}},
      {"TERM unset",
       good,
       CommonConfig(),
       "1\r",
       {},
       {"deadkeys: the terminal cannot show the program's screen: TERM is not set"},
       "",
       "=",
       {Cause::kNoTerminalType}},
      {"TERM dumb",
       good,
       CommonConfig(),
       "1\r",
       {},
       {"deadkeys: the terminal cannot show the program's screen: TERM is \"dumb\""},
       "",
       "=",
       {Cause::kDumbTerminal}},
      {"version question: S",
       MakeLayout(440),
       CommonConfig(),
       "1\rS\r",
       {"", kQuestion + "S", "", kNotCompleted},
       kOtherVersionExplained,
       kOtherVersionApply},
      {"version question: s and a blank",
       MakeLayout(440),
       CommonConfig(),
       "1\rs \r",
       {"", kQuestion + "s" /* the blank is there, unseen */, "", kNotCompleted},
       kOtherVersionExplained,
       kOtherVersionApply},
      {"version question: sí",
       MakeLayout(440),
       CommonConfig(),
       "1\rs\xA1\r",
       {"", kQuestion + "sí", "", kNotCompleted},
       kOtherVersionExplained,
       kOtherVersionApply},
      {"zeros only at the end: start 1, then s",
       early,
       CommonConfig(),
       "1\rs\r",
       {"", kQuestion + "s", kInvalid + " 2"},
       {"deadkeys: " + kLayout + ": " + kTooEarly, kShowHint},
       kNoRewrite + kTooEarly},
      {"base line without blank",
       good,
       ConfigText({"aeiou ", "12345 ", "ae", "12 ", "a ", "1 ", "a ", "1 ", "a ", "1 "}),
       "1\r",
       {"", "    Configuración incorrecta en las líneas 3 y 4", kNotCompleted},
       {"deadkeys: " + kConfig + " " + kNoBlank, kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " + kNoBlank},
      {"a base line of 273 bytes",
       good,
       kLongBaseLine,
       "1\r",
       {"", "    Configuración incorrecta en las líneas 1 y 2", kNotCompleted},
       {"deadkeys: " + kConfig + " line 1: " + TooLong(273),
        "deadkeys: " + kConfig + " " + kNoBlankInGroupOne, kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " + kNoBlankInGroupOne},
      {"trailing blanks stripped",
       good,
       kBlanksStripped,
       "1\r",
       {"", "    Configuración incorrecta en las líneas 1 y 2", kNotCompleted},
       {"deadkeys: " + kConfig + ": " + kStripped, kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " + kStripped},
      {"short result line",
       good,
       ConfigText({"aeiou ", "12345 ", "a ", "1 ", "a ", "1 ", "a ", "1 ", "abc ", "12"}),
       "1\r",
       {"", "    Configuración incorrecta en las líneas 9 y 10", kNotCompleted},
       {"deadkeys: " + kConfig + " " + kShortResults, kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " + kShortResults},
      {"256 entries",
       good,
       TooManyEntriesConfig(),
       "1\r",
       {kInvalid + " 2"},
       {"deadkeys: " + kConfig + ": " + kTooManyEntries, kCheckHint},
       kNoRewrite + kTooManyEntries},
      // The next run would find the table elsewhere, or other dead keys.
      {"zero byte in a result line",
       good,
       zero_result,
       "1\r",
       {"", "    Configuración incorrecta en las líneas 3 y 4", kNotCompleted},
       {"deadkeys: " + kConfig + " " + ZeroByte(4, 2), kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " + ZeroByte(4, 2)},
      {"zero byte in a base line",
       good,
       zero_base,
       "1\r",
       {"", "    Configuración incorrecta en las líneas 1 y 2", kNotCompleted},
       {"deadkeys: " + kConfig + " " + ZeroByte(1, 2), kCheckHint},
       kNoRewrite + "deadkeys refuses the configuration: " + ZeroByte(1, 2)},
      {"size field of an early table over two dead keys",
       MakeLayout(18),
       CommonConfig(),
       "1\rs\r",
       {"", kQuestion + "s", "", kNotCompleted},
       {"deadkeys: " + kLayout + ": " + kSizeFieldOverDeadKey, kShowHint},
       kNoRewrite + "deadkeys refuses the rewrite: " + kSizeFieldOverDeadKey},
      // Another program's change is never undone: the rewrite that would undo it is refused.
      Raced("another program replaces the layout while the run waits", good, ReplaceLayout),
      Raced("another program changes the layout in place while the run waits", good,
            ChangeLayoutInPlace),
      Raced("another program puts a link to another file in the layout's place", good,
            LinkLayoutElsewhere),
  };
  for (const Ending& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c);
    // Apply goes first, while the drive is as laid out. The update creates a missing layout as an
    // empty file, and apply would then no longer say "file not found".
    if (!c.apply_says.empty()) {
      auto [apply_status, apply_said] = ApplyOnDrive(c.keys == "1\rs\r", c.meanwhile);
      EXPECT_EQ(apply_status, 1);
      EXPECT_EQ(LastLine(apply_said), WithDrive({c.apply_says})[0]) << apply_said;
      EXPECT_EQ(drive.Exists(kSpanishLayout), c.layout != "-") << "apply creates no layout file";
      if (c.layout != "-") {
        EXPECT_EQ(drive.Read(kSpanishLayout), c.meanwhile ? c.layout_after : c.layout);
      }
      // The other program's act has already changed the drive during apply, so the case is laid
      // out again for the update.
      if (c.meanwhile) Lay(c);
    }
    Meanwhile files(c.meanwhile, drive);
    EXPECT_EQ(RunWith(files.files, c.keys), 1);
    // Of the expected rows only the messages last: blank rows and the version question are left
    // out. {"", question, "", kNotCompleted} becomes {kNotCompleted}. rfind(text, 0) looks at
    // position 0 only, so it tests how the row begins.
    std::vector<std::string> lasting;
    for (const std::string& row : c.rows) {
      if (!row.empty() && row.rfind(kQuestion, 0) != 0) lasting.push_back(row);
    }
    if (c.display.cause == GraphicsModeRefusal::Cause::kUnknown) {
      std::vector<std::string> rows = Rows();
      // Drops rows 1 to 10, so that the first row left is row 11, where the messages begin. The
      // resize then limits the comparison to as many rows as the case lists; a further message
      // below them is left for the check of LastingRows().
      rows.erase(rows.begin(), rows.begin() + 10);
      rows.resize(c.rows.size());
      EXPECT_EQ(rows, c.rows);
      EXPECT_EQ(LastingRows(), lasting);
    } else {
      // Written on the start-up screen, where it stays.
      std::vector<std::string> rows;
      // These rows are bytes in code page 437, while the expected texts are UTF-8, so the accents
      // in "función no válida" would not match without the conversion.
      for (const ByteString& row : display.finished_rows) rows.push_back(Cp437ToUtf8(row.View()));
      EXPECT_EQ(rows, std::vector<std::string>{kInvalid + " 4"});
    }
    EXPECT_EQ(ExplainEnding(ending), WithDrive(c.explained));
    EXPECT_TRUE(timer.waits.empty()) << "no pause, no closing line";
    // There is no folder to list and no file to read, so the checks below do not apply; the run
    // must not have created the layout either.
    if (c.no_system_folder) {
      EXPECT_FALSE(drive.Exists(kSpanishLayout));
      continue;
    }
    if (c.layout != "/") {
      EXPECT_EQ(drive.Read(kSpanishLayout), c.layout_after == "=" ? c.layout : c.layout_after);
    }
    if (c.config != "-") {
      EXPECT_EQ(drive.Read(kSpanishConfig), c.config);
    }
    // The layout's name is expected in every case that gets here: where the case gave none the
    // update has created it, and where a folder took its place that folder carries the name.
    std::vector<std::string> want_names = {"KBDSP.KBD"};
    if (c.config != "-") want_names.push_back("KBDSP.TXT");
    EXPECT_EQ(SystemFolder(), want_names) << "no staging file is left";
  }
}

// Where a configuration has several problems, deadkeys' explanation leads with the cause check
// leads with, in the same words.
TEST_F(RunEndingTest, TheExplanationLeadsWithTheCauseCheckLeadsWith) {
  // In each of these configurations one mistake has several consequences. The line of 273 bytes is
  // too long and, once cut, has no blank either; the length is the cause and has to come first.
  for (const std::string& config : {kLongBaseLine, kLongLineInAShortFile, kBlanksStripped}) {
    Ending laid{};
    laid.layout = MakeLayout(435);
    laid.config = config;
    Lay(laid);
    EXPECT_EQ(Run("1\r"), 1);
    std::vector<CheckMessage> checked = CheckConfigurationFile(config, CodePage::kWindows1252);
    ASSERT_FALSE(checked.empty());
    std::vector<std::string> explained = ExplainEnding(ending);
    ASSERT_FALSE(explained.empty());
    EXPECT_TRUE(explained[0].ends_with(": " + checked[0].text)) << explained[0];
    if (checked[0].text.starts_with("the line has")) {
      EXPECT_NE(explained[0].find(" line " + std::to_string(checked[0].line) + ": "),
                std::string::npos);
    }
  }
}

// The counterpart of the refused zero bytes: a zero matters only where the next run could take it
// for the marker of the table. Text after the blank of a base line is never written to the layout,
// and the last ten bytes of the file are not searched.
TEST_F(UpdateRunTest, AZeroByteThatLeavesTheTableWhereItIsIsWritten) {
  std::string old = MakeLayout(435);
  struct Case {
    const char* what;
    std::string last_result_line;
    std::string base_line_comment;
  } cases[] = {
      {"in a comment after the blank", "\xE3\xF5~", std::string("x\0y", 3)},
      {"among the last ten bytes", std::string("\xE3\0~", 3), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drive.Put(kSpanishLayout, old);
    drive.Put(kSpanishConfig,
              ConfigText({"aeiou " + c.base_line_comment, "\xE1\xE9\xED\xF3\xFA\xB4", "aeiou ",
                          "\xE0\xE8\xEC\xF2\xF9`", "aeiou ", "\xE2\xEA\xEE\xF4\xFB^", "aeiou ",
                          "\xE4\xEB\xEF\xF6\xFC\xA8", "ao ", c.last_result_line}));
    EXPECT_EQ(Run("1\r"), 0);
    std::string want = ExpectedCommonUpdate(old, 435, 1);
    // The three results of dead key 5 are the last bytes of the file. In the first case the
    // replacement changes nothing; in the second it puts the zero byte second from the end.
    want.replace(want.size() - 3, 3, c.last_result_line);
    EXPECT_EQ(drive.Read(kSpanishLayout), want);
  }
}

TEST_F(UpdateRunTest, AcceptedVersionQuestionRewritesFromTheFoundStart) {
  struct Case {
    // Leading blanks, quotes and whatever follows a comma are not part of the answer, so all four
    // mean s. A capital S, or a blank after the s, is a refusal; RunEndingTest covers those.
    std::string reply;
  } cases[] = {{"s"}, {" s"}, {"s,x"}, {"\"s\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::string old = MakeLayout(440);
    drive.Put(kSpanishLayout, old);
    drive.Put(kSpanishConfig, CommonConfig());
    EXPECT_EQ(Run("1\r" + c.reply + "\r"), 0);
    // The table stays at 440 and is not moved to 435: the prefix is now 437 bytes long, and the
    // size field is 487 as before.
    std::string want = ExpectedCommonUpdate(old, 440, 1);
    // The echo keeps the reply exactly as typed, with its quotes or comma, even though the program
    // takes just the s from it.
    EXPECT_EQ(drive.Read(kSpanishLayout), want);
    // The completion lines reach row 24 and scroll the question up to row 11.
    EXPECT_EQ(rows_during_pause[10], kQuestion + c.reply);
    EXPECT_EQ(rows_during_pause[12],
              "    Terminado. El fichero c:\\windows\\system\\kbdsp.kbd ha sido actualizado");
  }
}

// The start 435 is right for Spanish, but choice 2 expects 436, so the mix-up of keyboards shows
// as a different version. Any answer but s leaves the file alone.
TEST_F(UpdateRunTest, ASpanishLayoutChosenAsPortugueseAsksFirst) {
  std::string old = MakeLayout(435);
  drive.Put(kPortugueseLayout, old);
  drive.Put(kPortugueseConfig, CommonConfig());
  EXPECT_EQ(Run("2\rno\r"), 1);
  EXPECT_EQ(Row(12), kQuestion + "no");
  EXPECT_EQ(Row(14), kNotCompleted);
  EXPECT_EQ(drive.Read(kPortugueseLayout), old);
  // Once confirmed, the file keeps its own start, 435, but gets the size field of the chosen
  // keyboard, 488.
  ASSERT_EQ(Run("2\rs\r"), 0);
  EXPECT_EQ(drive.Read(kPortugueseLayout), ExpectedCommonUpdate(old, 435, 2));
}

// Neither file exists. The layout comes first and is created, so the error that stops the run is
// the one for the configuration, and it has to name kbdpo and not kbdsp.
TEST_F(UpdateRunTest, TheTrapNamesTheChosenKeyboardsFiles) {
  std::filesystem::create_directories(drive.root() / "WINDOWS/SYSTEM");
  EXPECT_EQ(Run("2\r"), 1);
  EXPECT_EQ(Row(11), "fichero kbdpo.txt no encontrado, en  2 , cerrar");
  EXPECT_EQ(drive.Read(kPortugueseLayout), "") << "the layout file is created empty";
}

TEST_F(UpdateRunTest, AMissingFolderFailsAtStageOne) {
  // A file directly in WINDOWS makes that folder exist, so SYSTEM is the only part of the path
  // that is missing.
  drive.Put("WINDOWS/README", "no system folder");
  EXPECT_EQ(Run("1\r"), 1);
  EXPECT_EQ(Row(11), TrapLine(76, "error no previsto"));
}

// Root may write to a file whatever its permission bits say, so an attempt to open it for writing
// would succeed. The refusal must therefore come from the bits themselves, and the test holds for
// root and for other users alike.
TEST_F(UpdateRunTest, AReadOnlyLayoutIsRefusedAtStageOneEvenForRoot) {
  std::string old = MakeLayout(435);
  drive.Put(kSpanishLayout, old);
  drive.Put(kSpanishConfig, CommonConfig());
  std::filesystem::permissions(drive.root() / kSpanishLayout,
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  EXPECT_EQ(Run("1\r"), 1);
  EXPECT_EQ(Row(11), TrapLine(75, "error no previsto"));
  EXPECT_EQ(drive.Read(kSpanishLayout), old);
}

}  // namespace
}  // namespace deadkeys

namespace deadkeys {
namespace {

// A fault at any host call, in the history or in the rewrite: the layout is the old file
// (with no entry, the run failed) or the whole new one. The screens never tell the history:
// when it fails, the update goes on and says afterwards that no copy was kept.
TEST_F(UpdateRunTest, AFailureAtAnyHostFileCallLeavesTheOldFileOrTheWholeNewOne) {
  const std::string old = MakeLayout(435);
  const std::string updated = ExpectedCommonUpdate(old, 435, 1);
  const std::string layout_path =
      drive.root().string() + "/" + kSpanishLayout;  // as the run names it
  // Both numbers come from one run without a fault, so the loop adapts itself when the update
  // makes more or fewer host calls.
  int calls_of_a_good_run = 0;
  int commit_call = 0;  // the call that put the new layout in place
  // The history is emptied as well; otherwise entries from an earlier round would be counted as
  // those of the run being checked.
  auto lay_out = [&] {
    drive.Put(kSpanishLayout, old);
    drive.Put(kSpanishConfig, CommonConfig());
    std::filesystem::remove_all(history.Folder());
  };
  {
    lay_out();
    std::unique_ptr<HostFiles> real = MakeHostFiles();
    FaultyHostFiles counting(*real);
    counting.after_call = [&](int call) {
      // The layout is read back after each call, and the first call after which it differs from
      // the old content is kept as the one that commits the update.
      if (commit_call == 0 && drive.Read(kSpanishLayout) != old) commit_call = call;
    };
    ASSERT_EQ(RunWith(counting, "1\r"), 0);
    calls_of_a_good_run = counting.Calls();
  }
  // A zero would mean that no call was seen to change the layout, and the comparison with
  // commit_call below would say nothing.
  ASSERT_GT(commit_call, 8);
  for (int k = 1; k <= calls_of_a_good_run; ++k) {
    SCOPED_TRACE("failing call " + std::to_string(k));
    lay_out();
    display = FakeDisplay();
    std::unique_ptr<HostFiles> real = MakeHostFiles();
    FaultyHostFiles faulty(*real, k, kMediaError);
    int status = RunWith(faulty, "1\r");
    // Until call k the run takes the same steps as the good one, so the fault must have struck.
    // Without this check a round in which nothing failed would pass as a success.
    ASSERT_TRUE(faulty.FailedCall().has_value());
    SCOPED_TRACE(HostCallName(*faulty.FailedCall()));
    std::string now = drive.Read(kSpanishLayout);
    std::vector<std::string> explained = ExplainEnding(ending);
    // The content of the layout decides which outcome is checked, and the status has to agree with
    // it: 0 exactly when the new file is in place. A mixture of old and new matches neither branch
    // and fails at the comparison with old.
    if (now == updated) {
      // Once the new file is in place the update has happened, whatever fails after it.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(Row(11),
                "    Terminado. El fichero c:\\windows\\system\\kbdsp.kbd ha sido actualizado");
      EXPECT_TRUE(LastingRows().empty());
      ASSERT_FALSE(explained.empty());
      EXPECT_EQ(explained[0].rfind("deadkeys: " + drive.root().string(), 0), 0u) << explained[0];
      EXPECT_NE(explained[0].find(": updated from "), std::string::npos) << explained[0];
      // After the commit the update can no longer be taken back, so a fault there adds a warning
      // to the success. A fault before it that still led to a success concerned the history alone,
      // and the branches below tell whether the copy was kept.
      if (k > commit_call) {
        ASSERT_EQ(explained.size(), 2u);
        EXPECT_NE(explained[1].find("KBDSP.KBD is in place, but its folder could not be flushed"),
                  std::string::npos);
      } else if (explained.size() == 1) {
        // A failure that harms nothing: the copy was kept all the same.
        EXPECT_EQ(history.Entries(layout_path).size(), 1u);
      } else {
        ASSERT_EQ(explained.size(), 2u);
        EXPECT_EQ(explained[1].rfind("deadkeys: warning: no copy of the old " + layout_path +
                                         " was kept, so this update cannot be undone: ",
                                     0),
                  0u)
            << explained[1];
        EXPECT_NE(explained[1].find("medium or data error"), std::string::npos) << explained[1];
      }
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(now, old);
      EXPECT_EQ(LastingRows(), std::vector<std::string>{" 72           error no previsto"});
      ASSERT_EQ(explained.size(), 1u) << "the error, and nothing is in place";
      EXPECT_EQ(explained[0].rfind("deadkeys: error 72 (medium or data error)", 0), 0u);
      // The copy for the history is made before the new layout is put in place, so a rewrite that
      // fails after that has to withdraw its entry.
      EXPECT_TRUE(history.Entries(layout_path).empty()) << "a rewrite that failed leaves no entry";
    }
    EXPECT_EQ(history.Broken(layout_path, old, updated, now, true), std::nullopt);
    // Holds for every k: whichever call fails, no staging file may stay beside the layout and its
    // configuration.
    EXPECT_EQ(SystemFolder(), (std::vector<std::string>{"KBDSP.KBD", "KBDSP.TXT"}));
  }
}

}  // namespace
}  // namespace deadkeys
