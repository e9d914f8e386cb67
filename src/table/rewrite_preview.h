// What the program's rewrite would make of a layout file with a configuration, computed with
// the program's own reader, pair builder and writer but written nowhere, and how the table's
// compositions would change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/code_pages.h"
#include "table/composition_table.h"

namespace deadkeys {

struct RewritePreview {
  bool accepted = false;
  std::string refusal;  // when the program would refuse or fail: why
  ByteString new_image;
};

// keyboard_choice as the user would type it (1 Spanish, 2 Portuguese); it sets the size field.
// With expected_table_start, a table that starts elsewhere is refused where the program would
// ask whether to go on.
RewritePreview PreviewRewrite(const CompositionTable& layout, std::string_view configuration_text,
                              float keyboard_choice,
                              std::optional<int> expected_table_start = std::nullopt);

// One line per composition that the new table adds, changes or removes, in table order; a base
// character repeated under one dead key counts only where it is first (the later ones are never
// typed).
std::vector<std::string> DescribeCompositionChanges(const CompositionTable& old_table,
                                                    const CompositionTable& new_table,
                                                    CodePage code_page);

// Whether the two files' tables (count, marker, pairs, results) are the same bytes.
bool SameTableBytes(const CompositionTable& a, const CompositionTable& b);

}  // namespace deadkeys
