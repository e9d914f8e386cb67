// A high layer that includes the low one, as it may.
#pragma once

#include "low/a.h"
