// Why the rewrite plan refused, in the one wording every report uses: deadkeys' explanation
// after a run, kbdtable's preview (check, apply, export) and its report of a layout (show).
#pragma once

#include <optional>
#include <string>

#include "layout/rewrite_plan.h"

namespace deadkeys {

struct RefusalWords {
  // Where in the configuration ("lines 3 and 4", "line 4"); empty when no line is named.
  std::string place;
  // The reason as a clause ("the table starts so early that ..."), without who refuses.
  std::string reason;
  // Whether the configuration is at fault; otherwise the layout file is.
  bool configuration = false;

  // The place and the reason: "lines 3 and 4: the base line ...".
  std::string Sentence() const;
};

RefusalWords DescribeRefusal(const RewriteRefusal& refusal);

// The configuration's line over the reader's limit, said before a refusal of the
// configuration, as the cause it most likely is ("line 3", "the line has 273 bytes; ...");
// none when it has no such line or the refusal is not the configuration's.
std::optional<RefusalWords> DescribeLongLine(const RewriteRefusal& refusal);
// The same for a long line found in a configuration that was written.
RefusalWords DescribeLongLine(const LongLine& line);

}  // namespace deadkeys
