// A low layer that reaches up: the check must refuse it.
#pragma once

#include <unistd.h>

#include "high/b.h"
