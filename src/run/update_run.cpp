#include "run/update_run.h"

#include <string>
#include <string_view>
#include <utility>

#include "config/config_format.h"
#include "layout/layout_image.h"
#include "layout/layout_writer.h"
#include "layout/rewrite_history.h"
#include "layout/rewrite_plan.h"
#include "layout/version_check.h"
#include "services/text/cp437.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {

ByteString Digits(int value) { return ByteString(std::to_string(value)); }

constexpr std::string_view kNotCompleted = "    Proceso no completado";

// The lines of the configuration that cannot give a consistent table: its group's two lines.
int RefuseInconsistentGroup(RunContext& run, int group) {
  run.console.NewLine();
  return Refuse(run, {Cp437("    Configuración incorrecta en las líneas ") +
                          Digits(config_format::BaseLineOf(group)) + ByteString(" y ") +
                          Digits(config_format::ResultLineOf(group)),
                      ByteString(kNotCompleted)});
}

int RefuseNotCompleted(RunContext& run) {
  run.console.NewLine();
  return Refuse(run, {ByteString(kNotCompleted)});
}

void ShowCompletion(Console& console, const KnownLayout& layout, int entries) {
  console.NewLine();
  console.PrintText(ByteString("    Terminado. El fichero ") + ByteString(layout.layout_path) +
                    ByteString(" ha sido actualizado"));
  NewLines(console, 2);
  console.PrintText(Cp437("    según la configuración en: ") + ByteString(layout.config_path));
  NewLines(console, 2);
  console.PrintText(ByteString("    Esta pantalla debe cerrarse en dos segundos"));
  NewLines(console, 3);
  console.PrintText(ByteString("    deadkeys " DEADKEYS_VERSION));
  NewLines(console, 3);
  console.PrintText(Cp437("    Entradas de composición: ") + Digits(entries));
  console.NewLine();
}

// Acts on a plan that refuses the rewrite: the program's errors go to the error trap, the
// rest are refused on the screen.
int ActOnRefusal(RunContext& run, const RewriteRefusal& refusal) {
  // Kept for the explanation, also when the refusal is raised as an error.
  run.ending.kind = RunEnding::Kind::kRefused;
  run.ending.refusal = refusal;
  switch (refusal.reason) {
    case RewriteRefusal::kTooLarge:
      RaiseError(kOverflow);
    case RewriteRefusal::kNoSignature:
      return Refuse(run, {ByteString("    Fichero kbd incorrecto")});
    case RewriteRefusal::kTooFewLines:
      // Never planned here: the file services raise 62 while the configuration is read.
      RaiseError(kInputPastEnd);
    case RewriteRefusal::kTableTooEarly:
    case RewriteRefusal::kTooManyEntries:
      RaiseError(kIllegalFunctionCall);
    case RewriteRefusal::kTooLong:
      RaiseError(kStringTooLong);
    case RewriteRefusal::kOtherVersion:
    case RewriteRefusal::kGroupMismatch:
    case RewriteRefusal::kTableWouldMove:
    case RewriteRefusal::kDeadKeysWouldChange:
      break;
  }
  return refusal.group != 0 ? RefuseInconsistentGroup(run, refusal.group) : RefuseNotCompleted(run);
}

// The layout's old bytes in the history, before the rewrite; the screens do not change when
// they cannot be kept, which is told once the run is over.
KeptCopy KeepOldLayout(RunContext& run, const std::string& old_bytes, const RewritePlan& plan) {
  if (!run.history) return KeptCopy();
  const FileFacts& facts = run.files.facts();
  KeptCopy copy = run.history->Keep(
      {HistoryFileOnDrive(facts.image, facts.drive_c, facts.files[kLayoutIn].host_path), old_bytes,
       plan.new_image.View(), plan.entries_before, plan.entries});
  run.ending.copy_kept = !copy.failure();
  run.ending.copy_not_kept = copy.failure().value_or("");
  return copy;
}

}  // namespace

int RunUpdate(RunContext& run, const KnownLayout& layout) {
  FileServices& files = run.files;
  run.stage = kStageOpeningLayout;
  files.OpenFile(FileMode::kBinary, kLayoutIn, ByteString(layout.layout_path));
  run.stage = kStageUpdating;
  files.OpenFile(FileMode::kInput, kConfigIn, ByteString(layout.config_path));

  // Every check comes before the write, so a refused table leaves the old file as it was.
  FileRewriteInputs inputs(files, kConfigIn, [&run] { return ConfirmOtherVersion(run.console); });
  LayoutFile read = LoadLayout(files, kLayoutIn);
  // The plan builds the new file on the old bytes, which the history keeps.
  std::string old_bytes = run.history ? std::string(read.image.View()) : std::string();
  RewritePlan plan = PlanRewrite(std::move(read), layout, inputs);
  if (!plan.Accepted()) return ActOnRefusal(run, *plan.refusal);
  KeptCopy copy = KeepOldLayout(run, old_bytes, plan);
  if (!WriteLayout(files, kLayoutOut, ByteString(layout.layout_path), plan.new_image)) {
    run.ending.kind = RunEnding::Kind::kChangedMeanwhile;
    return RefuseNotCompleted(run);
  }
  copy.Committed();

  run.ending.kind = RunEnding::Kind::kCompleted;
  run.ending.keyboard = &layout;
  run.ending.entries_before = plan.entries_before;
  run.ending.entries_after = plan.entries;
  ShowCompletion(run.console, layout, plan.entries);
  return kExitDone;
}

}  // namespace deadkeys
