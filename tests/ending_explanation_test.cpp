#include "run/ending_explanation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "services/host/host_factory.h"
#include "services/host/read_only_wording.h"
#include "services/text/cp437.h"
#include "support/faulty_host_files.h"
#include "support/layout_samples.h"
#include "support/run_fixture.h"

namespace deadkeys {
namespace {

using Cause = GraphicsModeRefusal::Cause;

std::string TrapLine(int number, const std::string& text) {
  std::string line = " " + std::to_string(number) + " ";
  return line + std::string(14 - line.size(), ' ') + text;
}
const std::string kInvalid = "función no válida" + std::string(11, ' ');
const std::string kNotCompleted = "    Proceso no completado";
const std::string kConfigMissing = "fichero kbdsp.txt no encontrado, en  2 , cerrar";

struct Ending {
  const char* what;
  std::string layout;  // "-": none; "/": a folder in its place
  std::string config;  // "-": none
  std::string keys;
  std::vector<std::string> lasting;    // the message rows, as the screen always showed them
  std::vector<std::string> explained;  // standard error after the run; {C} is the drive folder
  GraphicsModeRefusal display{};       // a display that cannot take the graphics mode, and why
  bool read_only = false;
  bool no_system_folder = false;
};

class EndingExplanationTest : public RunFixture {
 protected:
  void Lay(const Ending& c) {
    // A read-only layout of the case before would stop the removal on Windows.
    std::error_code ignored;
    std::filesystem::permissions(drive.root() / kSpanishLayout, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(drive.root() / "WINDOWS");
    std::filesystem::create_directories(drive.root() / "WINDOWS/SYSTEM");
    if (c.no_system_folder) std::filesystem::remove(drive.root() / "WINDOWS/SYSTEM");
    if (c.layout == "/")
      std::filesystem::create_directories(drive.root() / kSpanishLayout);
    else if (c.layout != "-")
      drive.Put(kSpanishLayout, c.layout);
    if (c.config != "-") drive.Put(kSpanishConfig, c.config);
    if (c.read_only) {
      using std::filesystem::perms;
      std::filesystem::permissions(drive.root() / kSpanishLayout,
                                   perms::owner_read | perms::group_read | perms::others_read);
    }
    display = FakeDisplay();
    if (c.display.cause != Cause::kUnknown) {
      display.can_take_graphics_mode = false;
      display.refusal = c.display;
    }
  }

  std::vector<std::string> WithDrive(std::vector<std::string> lines) const {
    const std::string root = drive.root().string();
    for (std::string& line : lines) {
      for (std::size_t at; (at = line.find("{C}")) != std::string::npos;) line.replace(at, 3, root);
    }
    return lines;
  }
};

std::string TooManyEntries() {
  std::vector<std::string> lines;
  for (int group = 0; group < 4; ++group) {
    lines.push_back(std::string(60, 'a') + " ");
    lines.push_back(std::string(61, 'r'));
  }
  lines.push_back(std::string(11, 'a') + " ");
  lines.push_back(std::string(12, 'r'));
  return ConfigText(lines);
}

TEST_F(EndingExplanationTest, EachFailureIsExplainedOnceTheRunIsOver) {
  const std::string good = MakeLayout(435);
  const std::string layout = "{C}/WINDOWS/SYSTEM/KBDSP.KBD";
  const std::string config = "{C}/WINDOWS/SYSTEM/KBDSP.TXT";
  const std::string check = "hint: kbdtable check " + config;
  const std::string drive_hint = "hint: --drive-c names the folder that holds WINDOWS/SYSTEM";
  const Ending cases[] = {
      {"configuration missing",
       good,
       "-",
       "1\r",
       {kConfigMissing},
       {"deadkeys: the configuration file c:\\windows\\system\\kbdsp.txt was not found: there "
        "is no " +
            config + " (in any letter case)",
        "hint: create " + config + "; to start from the current table: kbdtable export " + layout +
            " -o " + config}},
      {"system folder missing",
       "-",
       "-",
       "1\r",
       {TrapLine(76, "error no previsto")},
       {"deadkeys: cannot open c:\\windows\\system\\kbdsp.kbd: there is no folder "
        "{C}/WINDOWS/SYSTEM (drive C is the folder {C})",
        drive_hint},
       {},
       false,
       true},
      {"read-only layout",
       good,
       CommonConfig(),
       "1\r",
       {TrapLine(75, "error no previsto")},
       {"deadkeys: the layout file " + layout + " may not be written (access denied); " +
            ReadOnlyReason(),
        "hint: make it writable, for instance: " + MakeWritableCommand(layout)},
       {},
       true},
      {"a folder in the layout's place",
       "/",
       CommonConfig(),
       "1\r",
       {TrapLine(75, "error no previsto")},
       {"deadkeys: " + layout + " (c:\\windows\\system\\kbdsp.kbd) is a folder, not a file"}},
      {"seven lines",
       good,
       ConfigText({"a ", "x", "a ", "x", "a ", "x", "a "}),
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + config +
            ": the file ends after line 7; it needs ten, a base line and a "
            "result line for each of the five dead keys (a line ends at a carriage return)",
        check}},
      {"0x1A in line 3",
       good,
       ConfigText({"a ", "x ", "a\x1A ", "x ", "a ", "x ", "a ", "x ", "a ", "x "}),
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + config +
            ": the file ends after line 3; it needs ten, a base line and a "
            "result line for each of the five dead keys; a byte 0x1A ends the file; nothing after "
            "it is read",
        check}},
      {"saved with Unix line ends",
       good,
       "a \nx \na \nx \na \nx \na \nx \na \nx \n",
       "1\r",
       {TrapLine(62, "error no previsto")},
       {"deadkeys: " + config +
            ": the file ends after line 1; it needs ten, a base line and a "
            "result line for each of the five dead keys; a line feed without a carriage return "
            "does not end a line; lines must end with CR LF",
        check}},
      {"layout too large",
       good + std::string(40000 - good.size(), 'z'),
       CommonConfig(),
       "1\r",
       {TrapLine(6, "error no previsto")},
       {"deadkeys: " + layout + ": the file has 40 000 bytes; a layout file holds at most 32 767"}},
      {"reply out of range",
       good,
       CommonConfig(),
       "1e39\r",
       {TrapLine(6, "error no previsto")},
       {"deadkeys: the reply '1e39' is a number too large to keep; the largest is about "
        "3.4E+38"}},
      {"more than 255 entries",
       good,
       TooManyEntries(),
       "1\r",
       {kInvalid + " 2"},
       {"deadkeys: " + config +
            ": the configuration gives 256 entries; a layout holds at most "
            "255",
        check}},
      {"table too early",
       "DS" + std::string(30, 'h') + std::string(10, '\0'),
       CommonConfig(),
       "1\rs\r",
       {kInvalid + " 2"},
       {"deadkeys: " + layout +
            ": no zero byte marks a composition table far enough into the file: it would start "
            "at position 1, too early for the dead keys and the size field before it (11 at "
            "the earliest)",
        "hint: kbdtable show " + layout}},
      {"window one row short",
       good,
       CommonConfig(),
       "1\r",
       {kInvalid + " 4"},
       {"deadkeys: the terminal window is 80 x 23; the screen needs at least 80 x 24 (columns x "
        "rows)"},
       {Cause::kWindowTooSmall, 23, 80, 24, 80}},
      {"TERM unset",
       good,
       CommonConfig(),
       "1\r",
       {kInvalid + " 4"},
       {"deadkeys: the terminal cannot show the program's screen: TERM is not set"},
       {Cause::kNoTerminalType}},
      {"TERM dumb",
       good,
       CommonConfig(),
       "1\r",
       {kInvalid + " 4"},
       {"deadkeys: the terminal cannot show the program's screen: TERM is \"dumb\""},
       {Cause::kDumbTerminal}},
      {"wrong signature",
       "MZ" + good.substr(2),
       CommonConfig(),
       "1\r",
       {"    Fichero kbd incorrecto"},
       {"deadkeys: " + layout +
        ": the file does not start with \"DS\" (44 53): its first two bytes are 4D 5A"}},
      {"layout created empty by this run",
       "-",
       CommonConfig(),
       "1\r",
       {"    Fichero kbd incorrecto"},
       {"deadkeys: the layout file " + layout +
            " did not exist, so this run created it empty, "
            "as the original program did; an empty file is no layout file",
        "hint: put the layout file c:\\windows\\system\\kbdsp.kbd at " + layout +
            " in place of "
            "the empty one; --drive-c names the folder that holds WINDOWS/SYSTEM"}},
      {"version question refused",
       MakeLayout(440),
       CommonConfig(),
       "1\rn\r",
       {kNotCompleted},
       {"deadkeys: " + layout +
            ": its composition table starts at position 440, not at 435 as in the Spanish "
            "layout; the update was not confirmed",
        "hint: kbdtable show " + layout}},
      {"base line without blank",
       good,
       ConfigText({"aeiou ", "12345 ", "ae", "12 ", "a ", "1 ", "a ", "1 ", "a ", "1 "}),
       "1\r",
       {"    Configuración incorrecta en las líneas 3 y 4", kNotCompleted},
       {"deadkeys: " + config +
            " lines 3 and 4: the base line for dead key 2 has no blank; its "
            "base characters must end with one (the blank stands for the space bar)",
        check}},
      {"short result line",
       good,
       ConfigText({"aeiou ", "12345 ", "a ", "1 ", "a ", "1 ", "a ", "1 ", "abc ", "12"}),
       "1\r",
       {"    Configuración incorrecta en las líneas 9 y 10", kNotCompleted},
       {"deadkeys: " + config +
            " lines 9 and 10: the result line for dead key 5 has 2 bytes; "
            "the blank of its base line is at position 4, so it needs 4",
        check}},
      {"a zero byte the table would take for its marker",
       good,
       ConfigText({"aeiou ", "12345 ", "aeiou ",
                   std::string("1\0"
                               "345 ",
                               6),
                   "aeiou ", "12345 ", "aeiou ", "12345 ", "ao ", "12 "}),
       "1\r",
       {"    Configuración incorrecta en las líneas 3 y 4", kNotCompleted},
       {"deadkeys: " + config +
            " line 4: zero byte at position 2; it would move the table's marker on the next run",
        check}},
      {"the size field of an early table over a dead key",
       MakeLayout(18),
       CommonConfig(),
       "1\rs\r",
       {kNotCompleted},
       {"deadkeys: " + layout +
            ": the table starts so early that the new size field would "
            "overwrite a dead key",
        "hint: kbdtable show " + layout}},
      {"no action", good, CommonConfig(), "0\r", {}, {}},
  };
  for (const Ending& c : cases) {
    SCOPED_TRACE(c.what);
    Lay(c);
    Run(c.keys);
    if (c.display.cause == Cause::kUnknown) {
      EXPECT_EQ(LastingRows(), c.lasting);
    } else {
      // Written on the start-up screen, where it stays.
      std::vector<std::string> rows;
      for (const ByteString& row : display.finished_rows) rows.push_back(Cp437ToUtf8(row.View()));
      EXPECT_EQ(rows, c.lasting);
    }
    EXPECT_EQ(ExplainEnding(ending), WithDrive(c.explained));
  }
}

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
      {"no room for the missing layout", false, HostCall::kCreateEmpty, 75,
       TrapLine(75, "error no previsto"),
       "deadkeys: cannot create the missing layout file {C}/WINDOWS/SYSTEM/KBDSP.KBD: its "
       "folder may not be written (access denied)"},
  };
  std::unique_ptr<HostFiles> host = MakeHostFiles();
  HostFiles& real = *host;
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
    Ending files{};
    files.layout = c.layout;
    files.config = CommonConfig();
    Lay(files);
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

TEST_F(EndingExplanationTest, AConfigurationThatLooksLikeUtf8IsWrittenWithAWarning) {
  const std::string layout = MakeLayout(435);
  std::string utf8 = ConfigText({"aeiou ", "\xC3\xA1\xE9\xED\xF3\xFA\xB4", "aeiou ", "123456",
                                 "aeiou ", "123456", "aeiou ", "123456", "ao ", "123"});
  drive.Put(kSpanishLayout, layout);
  drive.Put(kSpanishConfig, utf8);
  EXPECT_EQ(Run("1\r"), 0);
  EXPECT_NE(drive.Read(kSpanishLayout), layout) << "written as the bytes stand";
  EXPECT_TRUE(LastingRows().empty());
  EXPECT_EQ(ExplainEnding(ending),
            WithDrive({"deadkeys: warning: {C}/WINDOWS/SYSTEM/KBDSP.TXT line 2: the line looks "
                       "like UTF-8 ('á' as C3 A1 at position 1); its bytes were written as they "
                       "stand",
                       "hint: save the file as Windows-1252 (ANSI), the layout's 8-bit code "
                       "page, not as UTF-8"}));

  drive.Put(kSpanishConfig, CommonConfig());
  EXPECT_EQ(Run("1\r"), 0);
  EXPECT_TRUE(ExplainEnding(ending).empty()) << "a plain completed run says nothing";
}

}  // namespace
}  // namespace deadkeys
