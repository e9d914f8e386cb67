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

}  // namespace

const KnownLayout* RunEntryDialogue(RunContext& run) {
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
      return nullptr;
    }
    for (const KnownLayout& layout : kKnownLayouts) {
      if (choice == static_cast<float>(layout.choice)) {
        run.layout = &layout;
        return &layout;
      }
    }
  }
}

}  // namespace deadkeys
