// Kept for the tests here that include it by this name.
#pragma once

#include "tests/support/EegsimProcess.h"
