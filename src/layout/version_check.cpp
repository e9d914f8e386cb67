/*
 * Puts the question on a new line and turns the typed reply into yes or no.
 */
#include "layout/version_check.h"

#include "services/text/cp437.h"

namespace deadkeys {

bool ConfirmOtherVersion(Console& console) {
  console.NewLine();
  ByteString reply = console.AskText(Cp437("  Diferente versión de .kbd, seguir? s<CR>=sí"));
  return reply == ByteString("s");
}

}  // namespace deadkeys
