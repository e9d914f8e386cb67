// Why the rewrite plan refused, in the words of every report that names it: the companion's
// preview and the explanation after a run.
#pragma once

#include <string>

#include "layout/rewrite_plan.h"

namespace deadkeys {

// The reason as a clause ("the table starts so early that ..."), without who refuses.
std::string DescribeRefusal(const RewriteRefusal& refusal);

}  // namespace deadkeys
