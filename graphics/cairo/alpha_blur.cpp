/*
 * Blurs alpha bytes with a running-sum box filter, one row or column at a time.
 */
#include "graphics/cairo/alpha_blur.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace fw::gui {

namespace {

// One box blur of n values `step` bytes apart, through a copy of the line.
void BlurLine(unsigned char* line, ptrdiff_t step, int n, int radius,
              std::vector<unsigned char>& copy) {
  // Reads come from the copy because the line is overwritten in place as the window slides along
  // it.
  copy.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    copy[i] = line[i * step];
  const int window = 2 * radius + 1;
  int sum = 0;
  for (int i = 0; i < std::min(radius, n); ++i)
    sum += copy[i];
  for (int i = 0; i < n; ++i) {
    if (i + radius < n) sum += copy[i + radius];
    // Divides by the full window even near the ends, so missing neighbours count as 0: radius 1
    // turns 0, 255, 0 into 85, 85, 85.
    line[i * step] = static_cast<unsigned char>((sum + window / 2) / window);
    if (i - radius >= 0) sum -= copy[i - radius];
  }
}

}  // namespace

void BoxBlurAlpha(unsigned char* data, int width, int height, int stride, int radius, int passes) {
  if (!data || width <= 0 || height <= 0 || radius <= 0) return;
  // One scratch buffer serves every line of every pass.
  std::vector<unsigned char> copy;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y)
      BlurLine(data + static_cast<ptrdiff_t>(y) * stride, 1, width, radius, copy);
    for (int x = 0; x < width; ++x)
      BlurLine(data + x, stride, height, radius, copy);
  }
}

}  // namespace fw::gui
