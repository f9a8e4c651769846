#pragma once

namespace fw::gui {

// Blurs an 8-bit alpha image in place with `passes` box blurs of the given radius in
// pixels, across rows and then columns; three passes come close to a Gaussian. Pixels
// beyond the edges count as transparent.
void BoxBlurAlpha(unsigned char* data, int width, int height, int stride, int radius, int passes);

}  // namespace fw::gui
