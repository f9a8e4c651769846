#pragma once

#include <cairo.h>

#include "graphics/graphics.h"

namespace fw::gui {

// A Cairo source for the pattern with every alpha scaled by weight. A sweep is built
// to cover the current clip of cr. The caller destroys the result.
cairo_pattern_t* CreateCairoPattern(cairo_t* cr, const Pattern& pattern, float weight);

}  // namespace fw::gui
