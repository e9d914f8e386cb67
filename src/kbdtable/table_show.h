// The report of `kbdtable show`: a layout file's facts, its composition table as a grid, one
// block per dead key, and the problems found in it.
#pragma once

#include <string>
#include <string_view>

#include "kbdtable/composition_table.h"
#include "services/text/code_pages.h"

namespace deadkeys {

// undo: the command that puts back the table a rewrite replaced, named where a problem tells
// of a table that should not have been written; none names no command.
std::string ShowTable(const CompositionTable& table, std::string_view file_name, CodePage code_page,
                      std::string_view undo = {});

// ", as in the Spanish layout": what a table start says of the layout.
std::string TableStartNote(int table_start);
// "entry 12 (´ a)": an entry named by its place, dead key and base character.
std::string NameEntry(const TableEntry& entry, CodePage code_page);
// One problem of a table as a sentence, without a line end; AppendProblem adds it to out.
void AppendProblem(std::string& out, const CompositionTable& table, const TableProblem& problem,
                   CodePage code_page, std::string_view undo = {});
std::string DescribeProblem(const CompositionTable& table, const TableProblem& problem,
                            CodePage code_page);

}  // namespace deadkeys
