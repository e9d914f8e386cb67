#include "kbdtable/kbdtable_program.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "config/config_format.h"
#include "config/config_problems.h"
#include "config/config_reader.h"
#include "config/utf8_look.h"
#include "kbdtable/composition_table.h"
#include "kbdtable/config_check.h"
#include "kbdtable/config_lines.h"
#include "kbdtable/history_report.h"
#include "kbdtable/how_to_type.h"
#include "kbdtable/kbdtable_options.h"
#include "kbdtable/rewrite_preview.h"
#include "kbdtable/table_card.h"
#include "kbdtable/table_editor.h"
#include "kbdtable/table_editor_session.h"
#include "kbdtable/table_export.h"
#include "kbdtable/table_show.h"
#include "kbdtable/utf8_draft.h"
#include "layout/known_layouts.h"
#include "layout/layout_format.h"
#include "layout/layout_image.h"
#include "layout/rewrite_history.h"
#include "layout/rewrite_report.h"
#include "services/files/drive_c.h"
#include "services/files/drive_map.h"
#include "services/files/file_notices.h"
#include "services/files/folder_drive.h"
#include "services/files/history_store.h"
#include "services/host/exit_status.h"
#include "services/host/text_output.h"
#include "services/text/error.h"
#include "services/text/sha256.h"

namespace deadkeys {

namespace {

std::string HostFailure(HostStatus status) { return ErrorMeaning(status); }

// The configuration that belongs beside a layout file: its name with .txt for .kbd, in the
// extension's case (KBDSP.KBD, KBDSP.TXT).
std::string ConfigurationBeside(const std::string& layout_path) {
  std::size_t name = layout_path.find_last_of("/\\") + 1;
  std::size_t dot = layout_path.rfind('.');
  if (dot == std::string::npos || dot < name) return layout_path + ".txt";
  bool upper =
      dot + 1 < layout_path.size() && layout_path[dot + 1] >= 'A' && layout_path[dot + 1] <= 'Z';
  return layout_path.substr(0, dot) + (upper ? ".TXT" : ".txt");
}

int SayWrongCommandLine(KbdtableHost& host, const std::string& problem) {
  host.err << "kbdtable: " << problem << "\nTry 'kbdtable --help'.\n";
  return kExitBadOptions;
}

class Kbdtable {
 public:
  Kbdtable(const KbdtableOptions& options, KbdtableHost& host)
      : options_(options), host_(host), drive_(host.files) {}

  int Run() {
    if (options_.drive_c && !TakeDriveC()) return kExitFailed;
    switch (options_.command) {
      case KbdtableCommand::kShow:
        return Show();
      case KbdtableCommand::kExport:
        return Export();
      case KbdtableCommand::kCheck:
        return Check();
      case KbdtableCommand::kCard:
        return Card();
      case KbdtableCommand::kEncode:
        return Encode();
      case KbdtableCommand::kApply:
        return Apply();
      case KbdtableCommand::kHowToType:
        return HowToType();
      case KbdtableCommand::kEdit:
        return Edit();
      case KbdtableCommand::kHistory:
        return History();
      case KbdtableCommand::kUndo:
        return Undo();
      default:
        return kExitBadOptions;
    }
  }

  // Apply's files given the wrong way round, looked at before the keyboard is asked for: the
  // problem to say instead, when they are. The configuration is only peeked at (standard input
  // is left unread).
  std::optional<std::string> SwappedFiles() {
    const std::string& config_path = options_.files[0];
    if (config_path == kStandardStream) return std::nullopt;
    Drive::Handle handle = 0;
    if (drive_.OpenRead(config_path, Drive::Reading::kAnything, &handle, nullptr) != kHostOk) {
      return std::nullopt;
    }
    std::string start;
    HostStatus read = drive_.Read(handle, layout_format::kSignature.size(), &start);
    drive_.Close(handle);
    if (read != kHostOk || !StartsLikeALayout(start)) return std::nullopt;
    return SwappedFilesProblem(config_path);
  }

 private:
  void Error(const std::string& file, const std::string& message) {
    host_.err << "kbdtable: " << file << ": " << message << "\n";
  }

  // Drive C, opened once (an image locked) before anything is read; false, with the reason
  // told, when --drive-c cannot stand for it or a file named on the command line lies in it.
  bool TakeDriveC() {
    bool writes = (options_.command == KbdtableCommand::kApply && !options_.dry_run) ||
                  options_.command == KbdtableCommand::kEdit ||
                  options_.command == KbdtableCommand::kUndo;
    drive_c_ = OpenDriveC(host_.files, host_.open_image, *options_.drive_c,
                          writes ? DriveCUse::kUpdate : DriveCUse::kRead);
    if (drive_c_.problem) {
      host_.err << "kbdtable: " << *drive_c_.problem << "\n";
      return false;
    }
    // A file the command line names is a host file, never one inside the image.
    std::vector<std::string> named = options_.files;
    if (options_.output) named.push_back(*options_.output);
    for (const std::string& path : named) {
      if (!InImage(path)) continue;
      Error(path, "names a file inside the disk image; files on the command line are host files");
      return false;
    }
    return true;
  }

  // Whether the path is one of drive C's inside its disk image (as the drive-C lookup names
  // them: "c.img::/WINDOWS/...").
  bool InImage(const std::string& path) const {
    const std::string& root = drive_c_.root;
    return !drive_c_.image.empty() && path.starts_with(root) &&
           (path.size() == root.size() || path[root.size()] == '/');
  }

  // The drive a path is on: the image's, or the host's.
  Drive& On(const std::string& path) { return InImage(path) ? *drive_c_.drive : drive_; }
  // Drive C's: where its DOS paths are looked up.
  Drive& DriveCDrive() { return drive_c_.image.empty() ? drive_ : *drive_c_.drive; }

  // Why a file could not be used: its cause where the drive tells one, else its number's.
  std::string Why(Drive& drive, HostStatus status) {
    FailureCause cause = drive.LastFailureCause();
    if (cause.kind == FailureCause::Kind::kImageFault) {
      return HostFailure(status) + ": " + cause.target;
    }
    if (cause.kind != FailureCause::Kind::kNone) return "it is " + CauseWording(cause);
    return HostFailure(status);
  }

  // The file's bytes, read chunk by chunk until its end or until `enough` says the bytes so
  // far are all that is needed; size is the whole file's when the host tells it (a pipe's is
  // the bytes read); mark, when given, says which file was read.
  std::optional<std::string> Read(const std::string& path,
                                  const std::function<bool(std::string_view)>& enough,
                                  std::int64_t* size, ReadMark* mark = nullptr) {
    Drive::Handle handle = 0;
    Drive& drive = On(path);
    // Standard input is the host's, on no drive; once open it reads as any file does.
    HostStatus status = path == kStandardStream
                            ? host_.files.OpenStandardInput(&handle)
                            : drive.OpenRead(path, Drive::Reading::kAnything, &handle, mark);
    if (status != kHostOk) {
      // A link to nothing is a file not found, as reading it says; a loop is named, and so is
      // what is wrong in an image.
      FailureCause::Kind cause = drive.LastFailureCause().kind;
      bool named = path != kStandardStream && (cause == FailureCause::Kind::kLinkLoop ||
                                               cause == FailureCause::Kind::kImageFault);
      Error(path, "cannot read: " + (named ? Why(drive, status) : HostFailure(status)));
      return std::nullopt;
    }
    std::string bytes;
    status = ReadInChunks(drive, handle, &bytes, enough);
    std::int64_t told = 0;
    if (status == kHostOk) status = drive.Size(handle, &told);
    *size = std::max<std::int64_t>(told, static_cast<std::int64_t>(bytes.size()));
    HostStatus closed = drive.Close(handle);
    if (status == kHostOk) status = closed;
    if (status != kHostOk) {
      Error(path, "cannot read: " + Why(drive, status));
      return std::nullopt;
    }
    return bytes;
  }

  // The table of a layout file; with file, also its bytes (none for a file too large).
  std::optional<CompositionTable> ReadLayout(const std::string& path, ReadMark* mark = nullptr,
                                             std::string* file = nullptr) {
    std::int64_t size = 0;
    // One byte past the limit tells a file too large without reading all of it.
    std::optional<std::string> bytes = Read(
        path, [](std::string_view read) { return read.size() > ByteString::kMaxLength; }, &size,
        mark);
    if (!bytes) return std::nullopt;
    if (size > ByteString::kMaxLength) bytes->clear();
    CompositionTable table = DecodeCompositionTable(*bytes, size);
    if (file) *file = std::move(*bytes);
    return table;
  }

  // As deadkeys reads it: chunk by chunk, and no further than its ten lines.
  std::optional<std::string> ReadConfiguration(const std::string& path) {
    std::int64_t size = 0;
    ConfigurationReach reach;
    return Read(
        path, [&reach](std::string_view read) { return reach.Enough(read); }, &size);
  }

  // A UTF-8 draft is read whole: its lines end where deadkeys' do not, and it is encoded whole.
  // One byte past its limit tells a file that is no draft, without reading all of it.
  std::optional<std::string> ReadDraft(const std::string& path) {
    std::int64_t size = 0;
    std::optional<std::string> draft = Read(
        path, [](std::string_view read) { return read.size() > kMostDraftBytes; }, &size);
    if (draft && size > static_cast<std::int64_t>(kMostDraftBytes)) {
      Error(path, "cannot read: a UTF-8 draft holds at most " + std::to_string(kMostDraftBytes) +
                      " bytes, and this file is longer; is it the right file?");
      return std::nullopt;
    }
    return draft;
  }

  int Show() {
    std::optional<std::string> path = LayoutPath(0);
    if (!path) return kExitFailed;
    std::optional<CompositionTable> table = ReadLayout(*path);
    if (!table) return kExitFailed;
    std::string undo = *path == kStandardStream ? "" : UndoOf(*path);
    host_.out << ShowTable(*table, *path, options_.code_page, undo);
    return table->problems.empty() ? kExitDone : kExitFailed;
  }

  // -o must not name the file being read (input: "layout file", "UTF-8 draft"), even through
  // a link.
  bool OutputSpares(const std::string& path, const std::string& input, const std::string& what) {
    return Spares(options_.output, path, input, what);
  }

  bool Spares(const std::optional<std::string>& output, const std::string& path,
              const std::string& input, const std::string& what) {
    if (!output || *output == kStandardStream || path == kStandardStream) return true;
    // A file inside the image is spared when the image itself is.
    if (InImage(path)) {
      if (!drive_.SameFile(*output, drive_c_.image)) return true;
      Error(*output,
            "is the disk image that holds the " + input + "; the " + what + " would overwrite it");
      return false;
    }
    if (!drive_.SameFile(*output, path)) return true;
    Error(*output, "is the " + input + " itself; the " + what + " would overwrite it");
    return false;
  }

  // To standard output, or to the file -o names.
  bool Deliver(const std::string& bytes) {
    if (!options_.output || *options_.output == kStandardStream) {
      host_.out << bytes;
      return true;
    }
    return Write(*options_.output, bytes);
  }

  int Card() {
    std::optional<std::string> found = LayoutPath(0);
    if (!found) return kExitFailed;
    const std::string& path = *found;
    if (!OutputSpares(path, "layout file", "card")) return kExitFailed;
    std::optional<CompositionTable> table = ReadLayout(path);
    if (!table) return kExitFailed;
    CardHeading heading{options_.title.value_or(path), CardDate(CardTime())};
    if (!Deliver(CardPage(*table, heading, options_.code_page))) return kExitFailed;
    return table->problems.empty() ? kExitDone : kExitFailed;
  }

  std::int64_t CardTime() {
    if (!host_.source_date_epoch) return host_.now;
    if (std::optional<std::int64_t> fixed = ParseEpochSeconds(*host_.source_date_epoch)) {
      return *fixed;
    }
    host_.err << "kbdtable: SOURCE_DATE_EPOCH is not a number of seconds since 1970 ("
              << *host_.source_date_epoch << "); the card is dated by the clock instead\n";
    return host_.now;
  }

  int Export() {
    std::optional<std::string> found = LayoutPath(0);
    if (!found) return kExitFailed;
    const std::string& path = *found;
    if (!OutputSpares(path, "layout file", "export")) return kExitFailed;
    std::optional<CompositionTable> table = ReadLayout(path);
    if (!table) return kExitFailed;
    ExportResult exported = ExportConfiguration(*table, options_.code_page);
    if (!exported.exported) {
      Error(path, "cannot export: " + exported.refusal);
      return kExitFailed;
    }
    if (!exported.differences.empty()) {
      Error(path,
            "the table cannot be rebuilt exactly; the exported configuration gives the "
            "same compositions in the order deadkeys writes them, with these differences:");
      for (const std::string& difference : exported.differences) {
        host_.err << "  " << difference << "\n";
      }
    }
    if (options_.encoding == TextEncoding::kUtf8) {
      exported.configuration = ConfigurationToDraft(exported.configuration, options_.code_page);
    }
    return Deliver(exported.configuration) ? kExitDone : kExitFailed;
  }

  // The configuration bytes of a UTF-8 draft; none, with the error told to report, when the
  // draft cannot be encoded.
  std::optional<std::string> Encoded(const std::string& path, std::string_view draft,
                                     std::ostream& report) {
    EncodedDraft encoded = DraftToConfiguration(draft, options_.code_page);
    if (encoded.error) {
      report << FormatDraftError(path, *encoded.error) << "\n";
      return std::nullopt;
    }
    return std::move(encoded.bytes);
  }

  int Encode() {
    const std::string& path = options_.files[0];
    if (!OutputSpares(path, "UTF-8 draft", "encoding")) return kExitFailed;
    std::optional<std::string> draft = ReadDraft(path);
    if (!draft) return kExitFailed;
    std::optional<std::string> bytes = Encoded(path, *draft, host_.err);
    return bytes && Deliver(*bytes) ? kExitDone : kExitFailed;
  }

  // What a write did, and what to tell about it: its failure first, then staging files left
  // behind and a folder that could not be flushed, each naming its file.
  struct WriteOutcome {
    bool written = false;
    std::vector<std::string> notes;
  };

  // Through a staging file renamed over the target, so a failure leaves no half file; a
  // device or a pipe (-o /dev/stdout) is written as it is. With read, only the file read is
  // replaced, and only if it is still there as it was read. Tells nothing itself.
  WriteOutcome WriteFile(const std::string& path, std::string_view bytes,
                         const ReadMark* read = nullptr) {
    WriteOutcome outcome;
    Drive& drive = On(path);
    if (std::optional<HostStatus> written = drive.WriteToDevice(path, bytes)) {
      outcome.written = *written == kHostOk;
      if (!outcome.written)
        outcome.notes.push_back(path + ": cannot write: " + HostFailure(*written));
      return outcome;
    }
    Drive::Handle handle = 0;
    HostStatus status = drive.BeginReplace(path, read, &handle);
    ReplaceOutcome replace;
    if (status == kHostOk) {
      status = drive.Write(handle, bytes);
      if (status == kHostOk) {
        replace = drive.CommitReplace(handle);
        status = replace.committed;
      } else {
        drive.AbandonReplace(handle);
      }
    }
    if (replace.changed || status != kHostOk) {
      // A new file cannot be missing: what is missing is its folder.
      outcome.notes.push_back(
          path + ": " +
          (replace.changed
               ? ChangedMeanwhile(read ? "the layout" : "the file")
               : "cannot write: " + Why(drive, status == kFileNotFound ? kPathNotFound : status)));
      for (const std::string& leftover : drive.TakeLeftovers()) {
        outcome.notes.push_back(StagingFileLeft(leftover));
      }
      return outcome;
    }
    outcome.written = true;
    if (replace.flushed != kHostOk) {
      outcome.notes.push_back(NotSettledAfterReplace(path, replace.flushed, InImage(path)));
    }
    return outcome;
  }

  bool Write(const std::string& path, std::string_view bytes, const ReadMark* read = nullptr) {
    return Told(WriteFile(path, bytes, read));
  }

  bool Told(const WriteOutcome& outcome) {
    for (const std::string& note : outcome.notes) host_.err << "kbdtable: " << note << "\n";
    return outcome.written;
  }

  // The history's store, made when first asked for; none where the history has no place.
  HistoryStore* Store() {
    if (!store_ && !host_.history_place.folder.empty()) {
      store_.emplace(host_.files, host_.history_place.folder);
    }
    return store_ ? &*store_ : nullptr;
  }

  // Where the history finds a layout file named on the command line or found on drive C.
  HistoryFile InHistory(const std::string& path) const {
    return InImage(path) ? HistoryFileOnDrive(drive_c_.image, drive_c_.root, path)
                         : HistoryFileOnDrive("", "", path);
  }

  // The command that undoes a rewrite of the layout at path, as the user types it: of the file,
  // or of the keyboard's layout in the disk image.
  std::string UndoOf(const std::string& path) const {
    if (!InImage(path)) return UndoCommand(path);
    return UndoCommand(*options_.drive_c, *KnownLayoutForChoice(*options_.keyboard));
  }

  // Before a rewrite of a layout file: its old bytes kept in the history, on disk. Without a
  // copy there is no rewrite (unless --no-history): the refusal then, naming the file.
  std::optional<std::string> KeepOld(const std::string& path, std::string_view old_bytes,
                                     std::string_view new_bytes, int entries_before,
                                     int entries_after, KeptCopy* copy) {
    if (options_.no_history) return std::nullopt;
    std::string program = "kbdtable " + std::string(CommandRowOf(options_.command)->name);
    LayoutHistory history(Store(), host_.history_place.problem, program, host_.now);
    *copy = history.Keep({InHistory(path), old_bytes, new_bytes, entries_before, entries_after});
    if (!copy->failure()) return std::nullopt;
    return path + ": no rewrite: no copy of the old file could be kept: " + *copy->failure() +
           "; give --no-history to rewrite it without one";
  }

  // The rewrite itself, once KeepOld has kept its copy: the safe write over the file read
  // only. undo receives the command that takes it back, when a copy was kept.
  WriteOutcome WriteLayout(const std::string& path, std::string_view new_bytes,
                           const ReadMark& read, KeptCopy& copy, std::string* undo) {
    WriteOutcome outcome = WriteFile(path, new_bytes, &read);
    undo->clear();
    if (outcome.written && !options_.no_history) {
      copy.Committed();
      *undo = UndoOf(path);
    }
    return outcome;
  }

  // The configuration as the command reads it: a draft (--encoding utf-8) read whole, as
  // written, or the bytes as deadkeys reads them.
  std::optional<std::string> ReadConfigurationText(const std::string& path) {
    return options_.encoding == TextEncoding::kUtf8 ? ReadDraft(path) : ReadConfiguration(path);
  }

  // The configuration's bytes from what was read: a draft encoded, its error told to report.
  std::optional<std::string> ConfigurationBytes(const std::string& path, std::string text,
                                                std::ostream& report) {
    if (options_.encoding != TextEncoding::kUtf8) return text;
    return Encoded(path, text, report);
  }

  int Check() {
    std::optional<std::string> config_path = ConfigurationPath();
    if (!config_path) return kExitFailed;
    std::optional<std::string> text = ReadConfigurationText(*config_path);
    if (text) text = ConfigurationBytes(*config_path, std::move(*text), host_.out);
    if (!text) return kExitFailed;
    std::vector<CheckMessage> messages = CheckConfigurationFile(*text, options_.code_page);
    ReportProblems(*config_path, *text, messages, host_.out, true);
    bool preview_ok = true;
    if (options_.files.size() == 2 || options_.drive_c) {
      std::optional<std::string> layout_path = LayoutPath(1);
      preview_ok = layout_path && Preview(*layout_path, *text);
    }
    return messages.empty() && preview_ok ? kExitDone : kExitFailed;
  }

  // The configuration's problems, each on its line, to report.
  void ReportProblems(const std::string& config_path, const std::string& text,
                      const std::vector<CheckMessage>& messages, std::ostream& report,
                      bool say_when_none) {
    std::string lines;  // one write for all: a configuration can have hundreds
    for (const CheckMessage& message : messages) {
      AppendCheckMessage(lines, config_path, message);
      lines += '\n';
    }
    // Bytes that are a UTF-8 draft were meant to be read as one.
    if (!messages.empty() && options_.encoding != TextEncoding::kUtf8) {
      if (std::optional<DraftMarks> marks = LooksLikeUtf8Draft(text)) {
        lines += config_path + ": " + config_problem::ReadsAsUtf8Draft(*marks) +
                 "; give --encoding utf-8 to read it as one\n";
      }
    }
    report << lines;
    if (messages.empty() && say_when_none) {
      std::optional<Configuration> configuration = ParseConfiguration(text).configuration;
      int entries = configuration ? configuration->result_string.Length() : 0;
      report << config_path << ": no problems found (" << entries << " entries)\n";
    }
  }

  bool Preview(const std::string& layout_path, const std::string& text) {
    std::optional<CompositionTable> layout = ReadLayout(layout_path);
    if (!layout) return false;
    // As deadkeys would rewrite it for the keyboard picked on drive C, or else for the layout
    // it belongs to, told to go on when the table starts elsewhere.
    const KnownLayout& keyboard = options_.drive_c
                                      ? *KnownLayoutForChoice(*options_.keyboard)
                                      : PlannedLayoutForTableStart(layout->table_start);
    return ShowPreview(layout_path, *layout, PreviewRewrite(*layout, text, keyboard, true));
  }

  // The layout file the command reads: the one named (its operand at `named`), or with
  // --drive-c the layout of --keyboard on drive C, found as deadkeys finds it; none, with the
  // reason told, when drive C has no such file.
  std::optional<std::string> LayoutPath(std::size_t named) {
    if (!options_.drive_c) return options_.files[named];
    return OnDriveC(KnownLayoutForChoice(*options_.keyboard)->layout_path, "layout");
  }

  // The configuration check and apply read: the one named, or with --drive-c and none named
  // the one beside the layout on drive C.
  std::optional<std::string> ConfigurationPath() {
    if (!options_.files.empty()) return options_.files[0];
    return OnDriveC(KnownLayoutForChoice(*options_.keyboard)->config_path, "configuration");
  }

  // A file of --keyboard's on drive C (what: "layout", "configuration"), found as deadkeys
  // finds it; none, with the reason told, when there is no such file.
  std::optional<std::string> OnDriveC(std::string_view dos_path, const std::string& what) {
    const std::string& root = drive_c_.root;
    const std::string& image = drive_c_.image;
    const KnownLayout& keyboard = *KnownLayoutForChoice(*options_.keyboard);
    Drive& drive = DriveCDrive();
    HostPath found;
    HostStatus status = ResolveDosPath(drive, root, dos_path, &found);
    if (status == kHostOk && found.exists) return found.path;
    std::string drive_named = " (drive C is " + DriveCNamed(root, image) + ")";
    std::string hint = DriveCHint(image);
    std::string dos(dos_path);
    if (status != kHostOk && found.path == root) {
      Error(*options_.drive_c, std::string(image.empty() ? "cannot read the drive-C folder: "
                                                         : "cannot read its root folder: ") +
                                   Why(drive, status) + "; " + hint);
    } else if (status == kPathNotFound) {
      Error(found.path, "no such folder, so no " + what + " " + dos + drive_named + "; " + hint);
    } else if (status != kHostOk) {
      Error(found.path, "cannot read: " + Why(drive, status));
    } else {
      Error(found.path, "no such file, so no " + std::string(keyboard.name) + " " + what + " " +
                            dos + drive_named);
    }
    return std::nullopt;
  }

  // Every way the table types the character, or why none does.
  int HowToType() {
    std::optional<unsigned char> byte = CodePageByte(options_.code_page, options_.character);
    if (!byte) {
      host_.err << "kbdtable: " << OutsideCodePage(options_.code_page, options_.character) << "\n";
      return kExitFailed;
    }
    std::optional<std::string> path = LayoutPath(1);
    if (!path) return kExitFailed;
    std::optional<CompositionTable> table = ReadLayout(*path);
    if (!table) return kExitFailed;
    if (!table->Readable()) {
      // The decoder stops at the problem that leaves no table, so it is the last one.
      Error(*path, DescribeProblem(*table, table->problems.back(), options_.code_page));
      return kExitFailed;
    }
    std::vector<TypingWay> ways = WaysToType(*table, *byte);
    if (ways.empty()) {
      Error(*path, NoWayToType(*table, *byte, options_.code_page));
      return kExitFailed;
    }
    host_.out << DescribeWays(*path, *byte, ways, options_.code_page);
    return kExitDone;
  }

  // The rewrite deadkeys makes, with its checks and its bytes, without the dialogue; the
  // problems check finds are told. What deadkeys refuses stops it, and so does what check
  // rejects, unless --as-is writes it as deadkeys does.
  int Apply() {
    std::optional<std::string> found_layout = LayoutPath(1);
    if (!found_layout) return kExitFailed;
    std::optional<std::string> found_config = ConfigurationPath();
    if (!found_config) return kExitFailed;
    const std::string& config_path = *found_config;
    const std::string& layout_path = *found_layout;
    const KnownLayout& keyboard = *KnownLayoutForChoice(*options_.keyboard);
    ReadMark read;
    std::string old_bytes;
    std::optional<CompositionTable> layout = ReadLayout(layout_path, &read, &old_bytes);
    if (!layout) return kExitFailed;
    std::optional<std::string> text = ReadConfigurationText(config_path);
    if (!text) return kExitFailed;
    if (StartsLikeALayout(*text)) {
      return SayWrongCommandLine(host_, SwappedFilesProblem(config_path));
    }
    text = ConfigurationBytes(config_path, std::move(*text), host_.err);
    if (!text) return kExitFailed;
    RewritePreview preview = PreviewRewrite(*layout, *text, keyboard, options_.other_version);
    std::vector<CheckMessage> messages = CheckConfigurationFile(*text, options_.code_page);
    const CheckMessage* rejected = options_.as_is ? nullptr : FirstError(messages);
    if (options_.dry_run) {
      ReportProblems(config_path, *text, messages, host_.out, true);
      bool shown = ShowPreview(layout_path, *layout, preview);
      return shown && !rejected ? kExitDone : kExitFailed;
    }
    ReportProblems(config_path, *text, messages, host_.err, false);
    if (!preview.accepted) {
      Error(layout_path, "no rewrite: " + preview.refusal);
      return kExitFailed;
    }
    if (rejected) {
      Error(layout_path, "no rewrite: " + Rejection(*rejected));
      return kExitFailed;
    }
    CompositionTable written = DecodeCompositionTable(preview.new_image.View());
    KeptCopy copy;
    if (std::optional<std::string> refusal =
            KeepOld(layout_path, old_bytes, preview.new_image.View(), layout->entry_count,
                    written.entry_count, &copy)) {
      host_.err << "kbdtable: " << *refusal << "\n";
      return kExitFailed;
    }
    std::string undo;
    if (!Told(WriteLayout(layout_path, preview.new_image.View(), read, copy, &undo))) {
      return kExitFailed;
    }
    host_.out << UpdateDone(layout_path, config_path, keyboard, layout->entry_count,
                            written.entry_count, undo)
              << "\n";
    return kExitDone;
  }

  // Why apply (or edit's save) does not write what check rejects, and how to write it all the
  // same.
  std::string Rejection(const CheckMessage& rejected) const {
    std::string as_is = "--as-is to write its bytes as they stand, as deadkeys does";
    if (options_.command == KbdtableCommand::kEdit) as_is = "kbdtable edit --as-is to save it so";
    return "check rejects the configuration: line " + std::to_string(rejected.line) + ": " +
           rejected.text + "; give " +
           (rejected.utf8 && options_.command == KbdtableCommand::kApply
                ? "--encoding utf-8 to apply a UTF-8 file, or " + as_is
                : as_is);
  }

  // Whether apply's configuration is a layout file, given where the configuration should be.
  static bool StartsLikeALayout(std::string_view text) {
    return HasSignature(ByteString(text.substr(0, layout_format::kSignature.size())));
  }

  // What the rewrite would change, as check shows it; false when it would be refused.
  bool ShowPreview(const std::string& layout_path, const CompositionTable& layout,
                   const RewritePreview& preview) {
    if (!preview.accepted) {
      host_.out << layout_path << ": no rewrite: " << preview.refusal << "\n";
      return false;
    }
    CompositionTable rewritten = DecodeCompositionTable(preview.new_image.View());
    std::vector<std::string> changes =
        DescribeCompositionChanges(layout, rewritten, options_.code_page);
    if (SameTableBytes(layout, rewritten)) {
      host_.out << layout_path << ": the rewrite leaves the table as it is\n";
    } else if (changes.empty()) {
      host_.out << layout_path
                << ": the rewrite changes no composition, only the table's order "
                   "or its entries that are never typed\n";
    } else {
      host_.out << layout_path << ": the rewrite would change " << changes.size()
                << (changes.size() == 1 ? " entry:\n" : " entries:\n");
      for (const std::string& change : changes) host_.out << "  " << change << "\n";
    }
    host_.out << layout_path << ": " << layout.file_size << " bytes now, "
              << preview.new_image.Length() << " bytes after the rewrite\n";
    return true;
  }

  // The files edit works on: the layout, and the configuration a save writes, if any.
  struct EditFiles {
    std::string layout;
    std::optional<std::string> configuration;
  };

  // From the command line, or found on the drive as deadkeys finds them; none, with the
  // reason told, when the drive has no such layout.
  std::optional<EditFiles> FilesToEdit(const KnownLayout& keyboard) {
    std::optional<std::string> layout = LayoutPath(0);
    if (!layout) return std::nullopt;
    if (!options_.drive_c) {
      if (options_.files.size() == 2) return EditFiles{*layout, options_.files[1]};
      return EditFiles{*layout, options_.output};
    }
    // Beside the layout found, so its folder is there; the file is made if it is not.
    HostPath found;
    Drive& drive = DriveCDrive();
    HostStatus status = ResolveDosPath(drive, drive_c_.root, keyboard.config_path, &found);
    if (status != kHostOk) {
      Error(found.path, "cannot read: " + Why(drive, status));
      return std::nullopt;
    }
    return EditFiles{*layout, found.path};
  }

  // The editor: the layout's table as export reads it, on the terminal until the user leaves;
  // each save writes the configuration as export -o does and then the layout as apply does.
  int Edit() {
    const KnownLayout& keyboard = *KnownLayoutForChoice(*options_.keyboard);
    std::optional<EditFiles> files = FilesToEdit(keyboard);
    if (!files || !Spares(files->configuration, files->layout, "layout file", "configuration")) {
      return kExitFailed;
    }
    // The layout a save may replace: the one read, then the one last saved.
    ReadMark read;
    std::string bytes;
    std::optional<CompositionTable> layout = ReadLayout(files->layout, &read, &bytes);
    if (!layout) return kExitFailed;
    std::string configuration_name =
        files->configuration.value_or(ConfigurationBeside(files->layout));
    TableEditor::Opened opened = TableEditor::Open(
        *layout, EditorSetup{options_.code_page, keyboard.choice, configuration_name});
    if (!opened.editor) {
      Error(files->layout, "cannot edit: " + opened.refusal);
      return kExitFailed;
    }
    TableEditor& editor = *opened.editor;
    editor.Note(OpeningNote(*files, *layout, opened, keyboard));
    std::string why_not = "there is no terminal to edit in";
    std::unique_ptr<EditorTerminal> terminal;
    if (host_.open_editor_terminal) terminal = host_.open_editor_terminal(&why_not);
    if (!terminal) {
      host_.err << "kbdtable: edit: " << why_not << "\n";
      return kExitFailed;
    }
    std::vector<std::string> notes;  // told once the terminal is back
    std::optional<std::string> last_save;
    SaveEdits save = [&](const std::string& configuration) {
      EditorSave saved = SaveEdited(*files, *layout, bytes, read, keyboard, configuration, notes);
      if (saved.saved) last_save = saved.message;
      return saved;
    };
    std::string title =
        files->layout + " (" + keyboard.name + " layout, " + CodePageName(options_.code_page) + ")";
    EditorEnding ending = RunTableEditor(editor, *terminal, title, save);
    std::string failure = terminal->ReadFailure();
    terminal.reset();
    for (const std::string& note : notes) host_.err << "kbdtable: " << note << "\n";
    if (ending == EditorEnding::kInputEnded) {
      host_.err << "kbdtable: edit: the keys could not be read"
                << (failure.empty() ? "" : ": " + failure)
                << (editor.Modified() ? "; the changes were not saved" : "") << "\n";
      return kExitFailed;
    }
    if (last_save) host_.out << *last_save << "\n";
    if (editor.Modified()) host_.out << files->layout << ": left without saving the changes\n";
    if (!last_save && !editor.Modified()) host_.out << files->layout << ": not changed\n";
    return kExitDone;
  }

  // The rewrites the history keeps of a layout file, newest first, and what each left in it.
  int History() {
    std::optional<FileHistory> file = HistoryOfLayout();
    if (!file) return kExitFailed;
    host_.out << ListHistory(file->path, file->store->folder(), file->entries,
                             Sha256Hex(file->bytes));
    return kExitDone;
  }

  // Puts back the bytes the last rewrite replaced, through the same safe write and with a copy
  // kept as for any rewrite, only when the file still holds what that rewrite wrote.
  int Undo() {
    std::optional<FileHistory> file = HistoryOfLayout();
    if (!file) return kExitFailed;
    const std::string& path = file->path;
    std::string digest = Sha256Hex(file->bytes);
    std::optional<std::size_t> last = EntryToUndo(file->entries, digest);
    if (!last) {
      Error(path,
            "nothing to undo: the history (" + file->store->folder() + ") keeps no rewrite of it");
      return kExitFailed;
    }
    const HistoryEntry& entry = file->entries[*last];
    CompositionTable now = DecodeCompositionTable(file->bytes);
    if (digest != entry.new_digest && !options_.force) {
      Error(path, "no undo: another program has changed the file since " + RewriteNamed(entry) +
                      ": it holds other bytes than that rewrite wrote (now " +
                      std::to_string(file->bytes.size()) + " bytes, " +
                      std::to_string(now.entry_count) + " entries; the rewrite left " +
                      std::to_string(entry.entries_after) +
                      "); give --force to put back the bytes from before it all the same");
      return kExitFailed;
    }
    std::string old;
    if (std::optional<std::string> problem = file->store->OldBytes(entry, &old)) {
      Error(path, "no undo: " + *problem);
      return kExitFailed;
    }
    int after = DecodeCompositionTable(old).entry_count;
    KeptCopy copy;
    if (std::optional<std::string> refusal =
            KeepOld(path, file->bytes, old, now.entry_count, after, &copy)) {
      host_.err << "kbdtable: " << *refusal << "\n";
      return kExitFailed;
    }
    std::string undo;
    if (!Told(WriteLayout(path, old, file->read, copy, &undo))) return kExitFailed;
    host_.out << path << ": put back the bytes from before " << RewriteNamed(entry) << ", "
              << RewriteCounts(now.entry_count, after, undo) << "\n";
    return kExitDone;
  }

  // A layout file as history and undo see it: its bytes, which file was read, and its entries
  // in the store, oldest first.
  struct FileHistory {
    std::string path;
    ReadMark read;
    std::string bytes;
    HistoryStore* store = nullptr;
    std::vector<HistoryEntry> entries;
  };

  // The layout the command names; none, with the reason told, when it or its history cannot be
  // read.
  std::optional<FileHistory> HistoryOfLayout() {
    std::optional<std::string> path = LayoutPath(0);
    if (!path) return std::nullopt;
    FileHistory file{*path, {}, {}, Store(), {}};
    if (!file.store) {
      Error(file.path, "no history: it has no place: " + host_.history_place.problem);
      return std::nullopt;
    }
    std::optional<CompositionTable> table = ReadLayout(file.path, &file.read, &file.bytes);
    if (!table) return std::nullopt;
    if (table->file_size > ByteString::kMaxLength) {
      Error(file.path, "not a layout file that a rewrite writes: it is longer than " +
                           std::to_string(ByteString::kMaxLength) + " bytes");
      return std::nullopt;
    }
    if (std::optional<std::string> problem =
            file.store->Entries(InHistory(file.path), &file.entries)) {
      Error(file.path, "cannot read its history: " + *problem);
      return std::nullopt;
    }
    return file;
  }

  // What the user should know before the first key: a save that would be refused, a table
  // shown in another order than the file's, a configuration that a save would replace.
  std::string OpeningNote(const EditFiles& files, const CompositionTable& layout,
                          const TableEditor::Opened& opened, const KnownLayout& keyboard) {
    RewritePreview preview =
        PreviewRewrite(layout, opened.editor->Configuration(), keyboard, options_.other_version);
    if (!preview.accepted) return "Ctrl-S will be refused: " + preview.refusal;
    if (!opened.differences.empty()) {
      std::size_t more = opened.differences.size() - 1;
      return "Shown as deadkeys writes it: " + opened.differences.front() +
             (more ? " (and " + std::to_string(more) + " more)" : "");
    }
    if (files.configuration) {
      std::optional<std::string> old = ReadIfPresent(*files.configuration);
      if (old && *old != opened.editor->Configuration()) {
        return *files.configuration + " holds another table than the layout; Ctrl-S replaces it";
      }
    }
    return "";
  }

  // The file's bytes; none, without a word, when there is no such file.
  std::optional<std::string> ReadIfPresent(const std::string& path) {
    Drive::Handle handle = 0;
    Drive& drive = On(path);
    if (drive.OpenRead(path, Drive::Reading::kFile, &handle, nullptr) != kHostOk) {
      return std::nullopt;
    }
    drive.Close(handle);
    return ReadConfiguration(path);
  }

  // A save: the rewrite planned from the configuration first, and check's verdict taken, so
  // that a refusal writes nothing; then the configuration, then the layout, each through the
  // safe write. The layout's bytes and mark become those of the file saved.
  EditorSave SaveEdited(const EditFiles& files, CompositionTable& layout, std::string& bytes,
                        ReadMark& read, const KnownLayout& keyboard,
                        const std::string& configuration, std::vector<std::string>& notes) {
    RewritePreview preview =
        PreviewRewrite(layout, configuration, keyboard, options_.other_version);
    if (!preview.accepted) return {false, "Not saved: " + preview.refusal};
    std::vector<CheckMessage> messages = CheckConfigurationFile(configuration, options_.code_page);
    if (const CheckMessage* rejected = options_.as_is ? nullptr : FirstError(messages)) {
      return {false, "Not saved: " + Rejection(*rejected)};
    }
    CompositionTable saved = DecodeCompositionTable(preview.new_image.View());
    KeptCopy copy;
    if (std::optional<std::string> refusal =
            KeepOld(files.layout, bytes, preview.new_image.View(), layout.entry_count,
                    saved.entry_count, &copy)) {
      notes.push_back(*refusal);
      return {false, "Not saved: " + *refusal};
    }
    if (files.configuration) {
      WriteOutcome written = WriteFile(*files.configuration, configuration);
      notes.insert(notes.end(), written.notes.begin(), written.notes.end());
      if (!written.written) return {false, "Not saved: " + written.notes.front()};
    }
    std::string undo;
    WriteOutcome written = WriteLayout(files.layout, preview.new_image.View(), read, copy, &undo);
    notes.insert(notes.end(), written.notes.begin(), written.notes.end());
    if (!written.written) {
      std::string done = files.configuration ? *files.configuration + " is written, but " : "";
      return {false, "Not saved: " + done + written.notes.front()};
    }
    // The next save replaces what this one wrote, and only that.
    Drive::Handle handle = 0;
    Drive& drive = On(files.layout);
    if (drive.OpenRead(files.layout, Drive::Reading::kFile, &handle, &read) == kHostOk) {
      drive.Close(handle);
    }
    std::string message = UpdateDone(files.layout, files.configuration.value_or("the edited table"),
                                     keyboard, layout.entry_count, saved.entry_count, undo);
    layout = std::move(saved);
    bytes = std::string(preview.new_image.View());
    if (files.configuration) return {true, message};
    return {true, message + "; no configuration written (give " +
                      ConfigurationBeside(files.layout) +
                      " after the layout, or -o, to write one)"};
  }

  const KbdtableOptions& options_;
  KbdtableHost& host_;
  FolderDrive drive_;  // the host's files, with the rules of a safe rewrite
  DriveC drive_c_;     // with --drive-c
  std::optional<HistoryStore> store_;
};

// Whether what the command was asked for is a file it writes, not what it prints: then the
// exit status tells that file's fate, whatever became of the standard output.
bool WritesAFile(const KbdtableOptions& options) {
  if (options.command == KbdtableCommand::kApply) return !options.dry_run;
  if (options.command == KbdtableCommand::kEdit) return true;  // its screen is the terminal
  return options.output.has_value();
}

int RunCommand(const KbdtableOptions& options, KbdtableHost& host) {
  switch (options.command) {
    case KbdtableCommand::kHelp:
      host.out << (options.help_topic ? KbdtableCommandHelp(*options.help_topic) : KbdtableUsage());
      return kExitDone;
    case KbdtableCommand::kVersion:
      host.out << "kbdtable " DEADKEYS_VERSION "\n";
      return kExitDone;
    default:
      return Kbdtable(options, host).Run();
  }
}

}  // namespace

int RunKbdtable(const std::vector<std::string>& arguments, KbdtableHost& host) {
  ParsedCommandLine parsed = ParseKbdtableCommandLine(arguments);
  if (!parsed.options) {
    if (parsed.untold_keyboard) {
      if (std::optional<std::string> swapped =
              Kbdtable(*parsed.untold_keyboard, host).SwappedFiles()) {
        return SayWrongCommandLine(host, *swapped);
      }
    }
    return SayWrongCommandLine(host, parsed.error);
  }
  int status = RunCommand(*parsed.options, host);
  // A standard output that cannot be written (a full disk, a closed pipe) is told; it fails
  // the run unless the run's work was a file, which was written or not as the status says.
  if (!host.out.flush()) {
    host.err << "kbdtable: " << kStandardOutputUnwritable << "\n";
    if (!WritesAFile(*parsed.options)) status = kExitFailed;
  }
  return status;
}

}  // namespace deadkeys
