#pragma once
// A Screen for the fuzz targets that draw.

#include "display/screen.h"

namespace fuzz {

// One Screen for the whole run, on SDL's dummy video driver, with a stand-in
// digit strip so the record-mode HUD draws digits too.
Screen& dummyScreen();

}  // namespace fuzz
