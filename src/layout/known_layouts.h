// The layouts the program is made for: the reply that picks each, its files, where its table
// starts and its names. A table elsewhere belongs to neither, and the program asks before
// rewriting it.
#pragma once

#include <array>
#include <string_view>

#include "services/text/ascii.h"

namespace deadkeys {

struct KnownLayout {
  int choice;                 // the reply to the keyboard question that picks it
  const char* language_code;  // names the files: kbd<code>.kbd and kbd<code>.txt
  const char* layout_path;
  const char* config_path;
  int table_start;  // where this layout's file has its composition table
  const char* name;
};

inline constexpr std::array<KnownLayout, 2> kKnownLayouts = {{
    {1, "sp", "c:\\windows\\system\\kbdsp.kbd", "c:\\windows\\system\\kbdsp.txt", 435, "Spanish"},
    {2, "po", "c:\\windows\\system\\kbdpo.kbd", "c:\\windows\\system\\kbdpo.txt", 436,
     "Portuguese"},
}};

// The layout whose table starts there; none for any other start.
constexpr const KnownLayout* KnownLayoutForTableStart(int table_start) {
  for (const KnownLayout& layout : kKnownLayouts) {
    if (layout.table_start == table_start) return &layout;
  }
  return nullptr;
}

// The layout a rewrite of a table starting there is planned for: its own, or else the first
// (the reply a user would most likely give after the version question).
constexpr const KnownLayout& PlannedLayoutForTableStart(int table_start) {
  const KnownLayout* known = KnownLayoutForTableStart(table_start);
  return known ? *known : kKnownLayouts.front();
}

// The layout picked by this choice; none for another.
constexpr const KnownLayout* KnownLayoutForChoice(int choice) {
  for (const KnownLayout& layout : kKnownLayouts) {
    if (layout.choice == choice) return &layout;
  }
  return nullptr;
}

// The layout whose file bears the last component of this path (after its last / or \, so a
// Windows path counts too), ignoring the case of ASCII letters as DOS does (kbdsp.kbd,
// KBDPO.KBD); none for another name.
constexpr const KnownLayout* KnownLayoutForFileName(std::string_view path) {
  std::string_view name = path.substr(path.find_last_of("/\\") + 1);
  for (const KnownLayout& layout : kKnownLayouts) {
    std::string_view own = layout.layout_path;
    own.remove_prefix(own.find_last_of('\\') + 1);
    if (SameIgnoringAsciiCase(name, own)) return &layout;
  }
  return nullptr;
}

}  // namespace deadkeys
