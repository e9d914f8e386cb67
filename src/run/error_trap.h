// The run's single error trap: one message chosen by the error number and the run stage,
// then the end of the run. Nothing is retried.
#pragma once

#include "run/run_context.h"

namespace deadkeys {

// Returns the failed status, the run ended (files closed, display given back).
int HandleError(RunContext& run, int error_number);

}  // namespace deadkeys
