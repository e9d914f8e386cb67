// What is made from kbdtable's tables of commands and options besides its help: the bash and
// zsh completions and the manual page's synopsis and option list.
#pragma once

#include <string>
#include <string_view>

namespace deadkeys {

// A bash completion script: `complete -F _kbdtable kbdtable`.
std::string BashCompletion();
// A zsh completion function, the file _kbdtable of a folder on fpath.
std::string ZshCompletion();
// The manual page with its SYNOPSIS and OPTIONS sections (everything from their .SH lines to
// the next) made from the tables; the rest as it stands. A page without them is unchanged.
std::string ManPageWithTables(std::string_view page);

}  // namespace deadkeys
