#include "run/update_run.h"

#include <string>

#include "config/config_reader.h"
#include "layout/layout_image.h"
#include "layout/layout_writer.h"
#include "layout/pair_builder.h"
#include "layout/version_check.h"
#include "run/entry_dialogue.h"
#include "services/text/cp437.h"

namespace deadkeys {

namespace {

enum FileNumber : int { kLayoutIn = 1, kConfigIn = 2, kLayoutOut = 3 };

ByteString Digits(int value) { return ByteString(std::to_string(value)); }

// The lines of the configuration that cannot give a consistent table: its group's two lines.
[[noreturn]] void RefuseInconsistentGroup(RunContext& run, int group) {
  run.console.NewLine();
  Refuse(run, {Cp437("    Configuración incorrecta en las líneas ") + Digits(2 * group - 1) +
                   ByteString(" y ") + Digits(2 * group),
               ByteString("    Proceso no completado")});
}

void ShowCompletion(Console& console, const KeyboardSelection& selection, int entries) {
  console.NewLine();
  console.PrintText(ByteString("    Terminado. El fichero ") + selection.layout_path +
                    ByteString(" ha sido actualizado"));
  NewLines(console, 2);
  console.PrintText(Cp437("    según la configuración en: ") + selection.config_path);
  NewLines(console, 2);
  console.PrintText(ByteString("    Esta pantalla debe cerrarse en dos segundos"));
  NewLines(console, 3);
  console.PrintText(ByteString("    deadkeys " DEADKEYS_VERSION));
  NewLines(console, 3);
  console.PrintText(Cp437("    Entradas de composición: ") + Digits(entries));
  console.NewLine();
}

}  // namespace

void RunUpdate(RunContext& run, const KeyboardSelection& selection) {
  FileServices& files = run.files;
  run.stage = kStageOpeningLayout;
  files.OpenFile(FileMode::kBinary, kLayoutIn, selection.layout_path);
  run.stage = kStageUpdating;
  files.OpenFile(FileMode::kInput, kConfigIn, selection.config_path);

  ByteString image = LoadLayout(files, kLayoutIn);
  if (!HasSignature(image)) Refuse(run, {ByteString("    Fichero kbd incorrecto")});
  Configuration configuration = ReadConfiguration(files, kConfigIn);
  files.CloseFile(kConfigIn);

  int table_start = FindTableStart(image);
  if (table_start != selection.expected_table_start && !ConfirmOtherVersion(run.console)) {
    run.console.NewLine();
    Refuse(run, {ByteString("    Proceso no completado")});
  }
  CheckWindow(table_start);

  ByteString pairs = BuildPairs(DeadKeyBytes(image, table_start), configuration);
  // Every check comes before the write, so a refused table leaves the old file as it was.
  if (int group = FirstMismatchedGroup(configuration)) RefuseInconsistentGroup(run, group);
  ByteString new_image = ComposeLayout(image, table_start, pairs, configuration.result_string,
                                       selection.keyboard_choice);
  WriteLayout(files, kLayoutOut, selection.layout_path, new_image);

  ShowCompletion(run.console, selection, configuration.result_string.Length());
  Closing(run);
}

}  // namespace deadkeys
