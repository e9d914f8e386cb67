/*
 * Sets up the graphics screen, prints the introduction and asks for a keyboard until the reply is
 * usable. Each pass starts again on a cleared screen, and the stage kept in run records which step
 * an error interrupted.
 */
#include "run/entry_dialogue.h"

#include "services/text/cp437.h"
#include "services/text/reply_readers.h"

namespace deadkeys {

namespace {

constexpr int kTextColour = 8;
// In two's complement -9 ends in the bits 110111, which is 55.
constexpr int kBackground = -9;  // its low six bits give the light yellow of register 0

// The screens' texts are converted to code page 437 once, not on every run.
void ShowIntroduction(Console& console) {
  static const ByteString kLines[] = {
      Cp437("    Este programa amplía la capacidad de las 'teclas muertas'"),
      Cp437("    pudiendo asignar todos los códigos ASCII a alguna"),
      Cp437("    letra, mediante acentos y diacríticos"),
  };
  for (const ByteString& line : kLines) {
    NewLines(console, 2);
    console.PrintText(line);
  }
  NewLines(console, 3);
}

}  // namespace

const KnownLayout* RunEntryDialogue(RunContext& run) {
  Console& console = run.console;
  for (;;) {
    // Set before the mode change, because an illegal function call at this stage is explained as
    // an unusable terminal.
    run.stage = kStageSettingScreen;
    console.SetScreenMode(Console::kGraphicsMode);
    console.ClearScreen();
    run.stage = kStageDialogue;
    console.SetColours(kTextColour, kBackground);
    ShowIntroduction(console);
    static const ByteString kQuestion =
        Cp437("    Teclado, 1<CR>=español, 2<CR>=portugués, 0<CR>=salir");
    float choice = ToSinglePrecision(console.AskNumber(kQuestion));
    if (choice == 0) {
      console.NewLine();
      console.PrintText(Cp437("    No se ha efectuado ninguna acción"));
      console.NewLine();
      return nullptr;
    }
    // A reply such as 1.5 equals no choice, so the outer loop redraws the screen and asks again.
    for (const KnownLayout& layout : kKnownLayouts) {
      if (choice == static_cast<float>(layout.choice)) {
        run.layout = &layout;
        return &layout;
      }
    }
  }
}

}  // namespace deadkeys
