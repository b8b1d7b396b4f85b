#pragma once

// Kept for the programs' tests that include it from here.
#include "TestSupport/LogCapture.h"
