/*
 * Turns an error number and the run's stage into one Spanish message on the console, then ends the
 * run with the failed status. The stage must still be the one at which the error was raised, since
 * it picks the file named and is printed as a number.
 */
#include "run/error_trap.h"

#include "services/text/cp437.h"
#include "services/text/error.h"

namespace deadkeys {

namespace {
// The file the failure is about: the layout file while it is being opened, the
// configuration file otherwise; both of the chosen keyboard.
ByteString TrapFileName(const RunContext& run) {
  std::string extension = run.stage == kStageOpeningLayout ? ".kbd" : ".txt";
  // An error can come before a keyboard is chosen; the first known layout then supplies the name.
  const KnownLayout& layout = run.layout ? *run.layout : kKnownLayouts.front();
  return ByteString("kbd" + std::string(layout.language_code) + extension);
}
}  // namespace

int HandleError(RunContext& run, int error_number) {
  Console& console = run.console;
  console.SetLasting(true);
  if (error_number == kIllegalFunctionCall) {
    console.PrintText(Cp437("función no válida"));
    console.PrintZoneGap();
    console.PrintNumber(run.stage);
  } else if (error_number == kFileNotFound) {
    console.PrintText(ByteString("fichero "));
    console.PrintText(TrapFileName(run));
    console.PrintText(ByteString(" no encontrado, en "));
    console.PrintNumber(run.stage);
    console.PrintText(ByteString(", cerrar"));
  } else if (error_number == kWriteProtected) {
    console.NewLine();
    console.PrintText(Cp437("ficheros aún abiertos, reiniciar"));
  } else {
    // Other numbers end here, a missing folder (kPathNotFound) and exhausted memory among them.
    console.PrintNumber(error_number);
    console.PrintZoneGap();
    console.PrintText(ByteString("error no previsto"));
  }
  console.NewLine();
  return EndRun(run, kExitFailed);
}

}  // namespace deadkeys
