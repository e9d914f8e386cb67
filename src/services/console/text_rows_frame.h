// Rows of text drawn on a terminal with escape sequences: each row that differs from what the
// window shows is written from its first column, its highlight in reverse video, and the rest
// of it erased. No I/O here; every host with a terminal writes what this gives.
#pragma once

#include <string>
#include <vector>

#include "services/host/editor_terminal.h"

namespace deadkeys {

// Turns the window from `shown` into `rows` (rows past the given ones are blank, text past
// the window's width is cut); with no `shown` the whole window is cleared and drawn.
std::string RenderTextRows(const std::vector<TextRow>* shown, const std::vector<TextRow>& rows,
                           WindowSize window);

}  // namespace deadkeys
