// What the program's rewrite would make of a layout file with a configuration, planned by the
// program's own reader and rewrite plan but written nowhere, and how the table's compositions
// would change.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdtable/composition_table.h"
#include "layout/known_layouts.h"
#include "services/text/code_pages.h"

namespace deadkeys {

struct RewritePreview {
  bool accepted = false;
  std::string refusal;  // when the program would refuse or fail: why
  ByteString new_image;
};

// keyboard as the user would choose it; it sets the size field. A table that does not start
// where that layout has it is rewritten only with rewrite_other_version, the "s" the program
// asks for.
RewritePreview PreviewRewrite(const CompositionTable& layout, std::string_view configuration_text,
                              const KnownLayout& keyboard, bool rewrite_other_version);

// One line per composition that the new table adds, changes or removes, in table order; a base
// character repeated under one dead key counts only where it is first (the later ones are never
// typed).
std::vector<std::string> DescribeCompositionChanges(const CompositionTable& old_table,
                                                    const CompositionTable& new_table,
                                                    CodePage code_page);

// Whether the two files' tables (count, marker, pairs, results) are the same bytes.
bool SameTableBytes(const CompositionTable& a, const CompositionTable& b);

}  // namespace deadkeys
