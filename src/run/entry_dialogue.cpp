#include "run/entry_dialogue.h"

#include "services/text/cp437.h"
#include "services/text/reply_readers.h"

namespace deadkeys {

namespace {

constexpr int kTextColour = 8;
constexpr int kBackground = -9;  // its low six bits give the light yellow of register 0

void ShowIntroduction(Console& console) {
  NewLines(console, 2);
  console.PrintText(Cp437("    Este programa amplía la capacidad de las 'teclas muertas'"));
  NewLines(console, 2);
  console.PrintText(Cp437("    pudiendo asignar todos los códigos ASCII a alguna"));
  NewLines(console, 2);
  console.PrintText(Cp437("    letra, mediante acentos y diacríticos"));
  NewLines(console, 3);
}

KeyboardSelection Select(RunContext& run, float choice, const std::string& language_code,
                         int expected_table_start) {
  run.language_code = language_code;
  ByteString stem("c:\\windows\\system\\kbd" + language_code);
  return KeyboardSelection{choice, expected_table_start, stem + ByteString(".kbd"),
                           stem + ByteString(".txt")};
}

}  // namespace

KeyboardSelection RunEntryDialogue(RunContext& run) {
  Console& console = run.console;
  for (;;) {
    run.stage = kStageSettingScreen;
    console.SetScreenMode(Console::kGraphicsMode);
    console.ClearScreen();
    run.stage = kStageDialogue;
    console.SetColours(kTextColour, kBackground);
    ShowIntroduction(console);
    float choice = ToSinglePrecision(
        console.AskNumber(Cp437("    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir")));
    if (choice == 0) {
      console.NewLine();
      console.PrintText(Cp437("    No se ha efectuado ninguna acción"));
      console.NewLine();
      Closing(run);
    }
    if (choice == 1) return Select(run, choice, "sp", 435);
    if (choice == 2) return Select(run, choice, "po", 436);
  }
}

void Closing(RunContext& run) {
  Console& console = run.console;
  console.WaitSeconds(2);
  console.NewLine();
  console.PrintText(ByteString("    Puede cerrar esta pantalla con click en [X]"));
  console.NewLine();
  EndRun(run, kExitDone);
}

}  // namespace deadkeys
