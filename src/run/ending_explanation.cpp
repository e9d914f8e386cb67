#include "run/ending_explanation.h"

#include <optional>
#include <utility>

#include "config/config_format.h"
#include "config/config_problems.h"
#include "config/config_reader.h"
#include "config/utf8_look.h"
#include "layout/known_layouts.h"
#include "layout/refusal_wording.h"
#include "layout/rewrite_report.h"
#include "run/run_context.h"
#include "services/files/drive_c.h"
#include "services/files/file_notices.h"
#include "services/host/read_only_wording.h"
#include "services/text/cp437.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

using Kind = RunEnding::Kind;
using Cause = GraphicsModeRefusal::Cause;

struct Explanation {
  std::string cause;
  std::string hint;  // empty when no hint helps
  // Said before the cause, as what most likely led to it: a configuration line too long.
  std::string first = {};
};

std::string Number(long long value) { return std::to_string(value); }

const FileFacts::File& File(const RunEnding& ending, int number) {
  return ending.files.files[number];
}
const std::string& LayoutPath(const RunEnding& ending) { return File(ending, kLayoutIn).host_path; }
const std::string& ConfigPath(const RunEnding& ending) { return File(ending, kConfigIn).host_path; }

bool InImage(const RunEnding& ending) { return !ending.files.image.empty(); }

// How kbdtable is told a file of this run: by its path, or, inside a disk image, as the layout
// (or the configuration) of the keyboard on that drive C.
std::string KbdtableFile(const RunEnding& ending, const std::string& path) {
  if (!InImage(ending)) return path;
  const KnownLayout* keyboard = ending.keyboard;
  if (!keyboard) keyboard = KnownLayoutForFileName(File(ending, kLayoutIn).dos_path);
  return "--drive-c " + ending.files.image + " --keyboard " +
         Number(keyboard ? keyboard->choice : kKnownLayouts.front().choice);
}

// The last component of a path of the run: a file's name.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The configuration's lines as the file has them, as far as they were read.
std::vector<std::string> ConfigLines(const RunEnding& ending) {
  const std::vector<std::string>& read = File(ending, kConfigIn).lines;
  return JoinCutLines(std::vector<std::string_view>(read.begin(), read.end()));
}

// What the configuration read tells of a UTF-8 draft, with its lines' ends put back.
std::optional<DraftMarks> DraftLook(const RunEnding& ending) {
  std::string text;
  for (const std::string& line : ConfigLines(ending)) text += line + "\r\n";
  return LooksLikeUtf8Draft(text);
}

// A configuration that reads as a UTF-8 draft is encoded, under another name, into its place.
std::string EncodeHint(const RunEnding& ending, const DraftMarks& marks) {
  const std::string& dos_path = File(ending, kConfigIn).dos_path;
  std::string name = dos_path.substr(dos_path.find_last_of('\\') + 1);
  std::string draft = name.substr(0, name.rfind('.')) + ".utf8.txt";
  if (InImage(ending)) {
    // kbdtable writes host files only: the draft comes out of the image and goes back encoded.
    return config_problem::ReadsAsUtf8Draft(marks) + ": copy it out of the image as " + draft +
           ", say, encode it with kbdtable encode " + draft + " -o " + name + ", and copy " + name +
           " back into the image in its place";
  }
  return config_problem::ReadsAsUtf8Draft(marks) + ": move it to " + draft +
         ", say, and write the configuration from it with kbdtable encode " + draft + " -o " +
         ConfigPath(ending);
}

std::string ConfigurationCheck(const RunEnding& ending) {
  return "kbdtable check " + KbdtableFile(ending, ConfigPath(ending));
}

// What to do about a configuration at fault.
std::string ConfigurationHint(const RunEnding& ending) {
  if (std::optional<DraftMarks> marks = DraftLook(ending)) return EncodeHint(ending, *marks);
  return ConfigurationCheck(ending);
}

// A refusal told about the file at fault, with the place in it when the words name one.
std::string Refusal(const RunEnding& ending, const RefusalWords& words) {
  std::string file = words.configuration ? ConfigPath(ending) : LayoutPath(ending);
  return file + (words.place.empty() ? "" : " " + words.place) + ": " + words.reason;
}

// A configuration line over the reader's limit, told before the refusal it most likely caused.
std::string LongLineFirst(const RunEnding& ending, const RewriteRefusal& refusal) {
  std::optional<RefusalWords> words = DescribeLongLine(refusal);
  return words ? Refusal(ending, *words) : "";
}

// The file the latest operation concerned, when there was one.
const FileFacts::File* LastFile(const RunEnding& ending) {
  int number = ending.files.last_file;
  if (number < 1 || File(ending, number).host_path.empty()) return nullptr;
  return &File(ending, number);
}

std::optional<Explanation> UnusableTerminal(const RunEnding& ending) {
  const GraphicsModeRefusal& why = ending.display;
  std::string cannot = "the terminal cannot show the program's screen: ";
  switch (why.cause) {
    case Cause::kNoTerminalType:
      return Explanation{cannot + "TERM is not set", ""};
    case Cause::kDumbTerminal:
      return Explanation{cannot + "TERM is \"dumb\"", ""};
    case Cause::kSizeUnknown:
      return Explanation{cannot + "it does not tell its window size", ""};
    case Cause::kWindowTooSmall:
      return Explanation{"the terminal window is " + Number(why.columns) + " x " +
                             Number(why.rows) + "; the screen needs at least " +
                             Number(why.columns_needed) + " x " + Number(why.rows_needed) +
                             " (columns x rows)",
                         ""};
    case Cause::kUnknown:
      break;
  }
  return std::nullopt;
}

std::optional<Explanation> IllegalFunctionCall(const RunEnding& ending) {
  if (ending.stage == kStageSettingScreen) return UnusableTerminal(ending);
  return std::nullopt;
}

std::optional<Explanation> Overflow(const RunEnding& ending) {
  if (ending.stage == kStageDialogue) {
    return Explanation{"the reply '" + Cp437ToUtf8(ending.reply) +
                           "' is a number too large to keep; the largest is about 3.4E+38",
                       ""};
  }
  return std::nullopt;
}

std::optional<Explanation> NotFound(const RunEnding& ending) {
  const FileFacts& files = ending.files;
  if (files.missing.empty()) return std::nullopt;
  std::string drive = " (drive C is " + DriveCNamed(files.drive_c, files.image) + ")";
  std::string drive_hint = DriveCHint(files.image);
  if (files.missing == files.drive_c) {
    return Explanation{"the drive-C folder " + files.drive_c + " cannot be read", drive_hint};
  }
  const FileFacts::File& file = File(ending, files.last_file);
  if (ending.error_number == kPathNotFound) {
    return Explanation{
        "cannot open " + file.dos_path + ": there is no folder " + files.missing + drive,
        drive_hint};
  }
  if (files.last_file == kConfigIn) {
    std::string cause = "the configuration file " + file.dos_path + " was not found: there is no " +
                        files.missing + " (in any letter case)";
    std::string start = "; to start from the current table: kbdtable export " +
                        KbdtableFile(ending, LayoutPath(ending)) + " -o ";
    if (InImage(ending)) {
      std::string name = NameOf(files.missing);
      return Explanation{cause, "create " + file.dos_path + " in the image" + start + name +
                                    ", then copy " + name + " into the image as " + file.dos_path};
    }
    return Explanation{cause, "create " + files.missing + start + files.missing};
  }
  return Explanation{"cannot open " + file.dos_path + ": there is no " + files.missing + drive,
                     drive_hint};
}

std::optional<Explanation> AccessDenied(const RunEnding& ending) {
  const FileFacts::File* file = LastFile(ending);
  if (!file) return std::nullopt;
  if (ending.files.is_folder) {
    return Explanation{file->host_path + " (" + file->dos_path + ") is a folder, not a file", ""};
  }
  if (ending.files.last_file != kLayoutIn) return std::nullopt;
  if (!file->existed) {
    return Explanation{"cannot create the missing layout file " + file->host_path +
                           ": its folder may not be written (access denied)",
                       ""};
  }
  if (InImage(ending)) {
    return Explanation{"the layout file " + file->host_path + " has the read-only attribute",
                       "clear it, in the emulated machine with attrib -r " + file->dos_path +
                           ", or on the host with mtools' mattrib -r"};
  }
  return Explanation{"the layout file " + file->host_path +
                         " may not be written (access denied); " + ReadOnlyReason(),
                     "make it writable, for instance: " + MakeWritableCommand(file->host_path)};
}

// Drive C in an image file that may not be written: a write-protected medium.
std::optional<Explanation> WriteProtected(const RunEnding& ending) {
  if (!InImage(ending)) return std::nullopt;
  const std::string& image = ending.files.image;
  return Explanation{
      "the disk image " + image + " may not be written, so its drive C is a write-protected medium",
      "make it writable, for instance: " + MakeWritableCommand(image)};
}

std::optional<Explanation> TooFewLines(const RunEnding& ending) {
  if (ending.files.last_file != kConfigIn) return std::nullopt;
  const FileFacts::File& file = File(ending, kConfigIn);
  // The file services raise 62 as the plan asks for the configuration; what they read tells
  // how the file fell short, as the plan's refusal would.
  RewriteRefusal refusal = RewriteRefusal::TooFewLines(ShortfallOf(
      std::vector<std::string_view>(file.lines.begin(), file.lines.end()), file.end_of_file_mark));
  return Explanation{Refusal(ending, DescribeRefusal(refusal)), ConfigurationHint(ending),
                     LongLineFirst(ending, refusal)};
}

std::optional<Explanation> SpecialError(const RunEnding& ending) {
  switch (ending.error_number) {
    case kIllegalFunctionCall:
      return IllegalFunctionCall(ending);
    case kOverflow:
      return Overflow(ending);
    case kFileNotFound:
    case kPathNotFound:
      return NotFound(ending);
    case kAccessDenied:
      return AccessDenied(ending);
    case kWriteProtected:
      return WriteProtected(ending);
    case kInputPastEnd:
      return TooFewLines(ending);
    default:
      return std::nullopt;
  }
}

Explanation Refused(const RunEnding& ending) {
  const RewriteRefusal& refusal = *ending.refusal;
  RefusalWords words = DescribeRefusal(refusal);
  std::string cause = Refusal(ending, words);
  std::string show = "kbdtable show " + KbdtableFile(ending, LayoutPath(ending));
  switch (refusal.reason) {
    case RewriteRefusal::kNoSignature:
      if (const FileFacts::File& layout = File(ending, kLayoutIn); layout.created) {
        return {"the layout file " + layout.host_path +
                    " did not exist, so this run created it empty, as the original program did; "
                    "an empty file is no layout file",
                "put the layout file " + layout.dos_path + " at " + layout.host_path +
                    " in place of the empty one; " + DriveCHint(ending.files.image)};
      }
      return {cause, ""};
    case RewriteRefusal::kTooLarge:
    case RewriteRefusal::kTooLong:
      return {cause, ""};
    case RewriteRefusal::kOtherVersion:
      return {cause + "; the update was not confirmed", show};
    default:
      if (!words.configuration) return {cause, show};
      return {cause, ConfigurationHint(ending), LongLineFirst(ending, refusal)};
  }
}

// A link that leads nowhere or in a loop, an owner a rewrite could not keep: what the file
// layer found, which says more than the number.
std::optional<Explanation> FileCause(const RunEnding& ending) {
  const FailureCause& cause = ending.files.cause;
  if (cause.kind == FailureCause::Kind::kNone) return std::nullopt;
  if (cause.kind == FailureCause::Kind::kImageFault) {
    // The image's own words say what its number cannot: which structure, where.
    return Explanation{"error " + Number(ending.error_number) + " (" +
                           ErrorMeaning(ending.error_number) + ") on " + cause.path + ": " +
                           cause.target,
                       ""};
  }
  std::string file =
      ending.files.last_file == kConfigIn ? "the configuration file " : "the layout file ";
  return Explanation{file + cause.path + " is " + CauseWording(cause), ""};
}

Explanation Error(const RunEnding& ending) {
  // The plan's refusals that the program reports as errors.
  if (ending.refusal) return Refused(ending);
  if (std::optional<Explanation> cause = FileCause(ending)) return *cause;
  if (std::optional<Explanation> special = SpecialError(ending)) return *special;
  std::string cause =
      "error " + Number(ending.error_number) + " (" + ErrorMeaning(ending.error_number) + ")";
  if (ending.reply_read_failure) {
    return {cause + " reading the reply from standard input: " + *ending.reply_read_failure,
            "give the replies on the terminal, or from a pipe or a file"};
  }
  bool on_a_file = ending.stage == kStageOpeningLayout || ending.stage == kStageUpdating;
  if (const FileFacts::File* file = LastFile(ending); on_a_file && file) {
    cause += " on " + file->host_path;
  } else {
    cause += " at stage " + Number(ending.stage);
  }
  return {cause, ""};
}

// A completed update: what was written, then what in its configuration was written as it
// stands though it is not what the file means (check rejects it): a line over the reader's
// limit, a line that looks like UTF-8.
// The command that undoes a completed update, when the history kept a copy: of the layout's
// host path, or of the keyboard's layout in the disk image.
std::string UndoOfUpdate(const RunEnding& ending) {
  if (!ending.copy_kept) return "";
  if (InImage(ending)) return UndoCommand(ending.files.image, *ending.keyboard);
  return UndoCommand(LayoutPath(ending));
}

std::vector<std::string> Completed(const RunEnding& ending) {
  std::string undo = UndoOfUpdate(ending);
  std::vector<std::string> lines{"deadkeys: " + UpdateDone(LayoutPath(ending), ConfigPath(ending),
                                                           *ending.keyboard, ending.entries_before,
                                                           ending.entries_after, undo)};
  if (!ending.copy_not_kept.empty()) {
    lines.push_back("deadkeys: warning: no copy of the old " + LayoutPath(ending) +
                    " was kept, so this update cannot be undone: " + ending.copy_not_kept);
  }
  const std::vector<std::string>& read = File(ending, kConfigIn).lines;
  std::string hint;
  // The file may go on after the ten lines read.
  if (std::optional<LongLine> long_line =
          FirstLongLine(std::vector<std::string_view>(read.begin(), read.end()), false)) {
    lines.push_back("deadkeys: warning: " + Refusal(ending, DescribeLongLine(*long_line)) +
                    "; the table was written from the lines as read");
    hint = ConfigurationCheck(ending);
  }
  std::vector<std::string> config_lines = ConfigLines(ending);
  for (std::size_t i = 0;
       i < config_lines.size() && i < static_cast<std::size_t>(config_format::kLines); ++i) {
    std::optional<Utf8Sequence> sequence = LooksLikeUtf8(config_lines[i]);
    if (!sequence) continue;
    lines.push_back("deadkeys: warning: " + ConfigPath(ending) + " line " + Number(i + 1) + ": " +
                    config_problem::LooksLikeUtf8(config_lines[i], *sequence) +
                    "; its bytes were written as they stand");
    std::optional<DraftMarks> marks = DraftLook(ending);
    hint = marks ? EncodeHint(ending, *marks) : config_problem::SaveAsWindows1252();
    break;
  }
  if (!hint.empty()) lines.push_back("hint: " + WrittenTableRemedy(hint, undo));
  return lines;
}

// What did not fail the run but must still be told: after a completed update too.
void AddNotices(const FileFacts& files, std::vector<std::string>& lines) {
  if (!files.not_flushed.empty()) {
    lines.push_back("deadkeys: " + NotSettledAfterReplace(files.not_flushed, files.flush_failure,
                                                          !files.image.empty()));
  }
  for (const std::string& left : files.staging_left) {
    lines.push_back("deadkeys: " + StagingFileLeft(left));
  }
}

std::vector<std::string> Explained(const RunEnding& ending) {
  Explanation explanation;
  switch (ending.kind) {
    case Kind::kNoAction:
      return {};
    case Kind::kCompleted:
      return Completed(ending);
    case Kind::kError:
      explanation = Error(ending);
      break;
    case Kind::kRefused:
      explanation = Refused(ending);
      break;
    case Kind::kChangedMeanwhile:
      explanation = {ending.files.changed + ": " + ChangedMeanwhile("the layout"), ""};
      break;
  }
  std::vector<std::string> lines;
  if (!explanation.first.empty()) lines.push_back("deadkeys: " + explanation.first);
  lines.push_back("deadkeys: " + explanation.cause);
  if (!explanation.hint.empty()) lines.push_back("hint: " + explanation.hint);
  return lines;
}

}  // namespace

std::vector<std::string> ExplainEnding(const RunEnding& ending) {
  std::vector<std::string> lines = Explained(ending);
  AddNotices(ending.files, lines);
  return lines;
}

}  // namespace deadkeys
