/*
 * Turns the framework's Pattern into a Cairo source. Solid colours become plain RGBA sources,
 * linear and radial gradients take their stops in offset order, and sweep gradients are drawn as a
 * fan of mesh patches. Every colour's alpha passes through Weighted, and each non-solid result
 * gets the pattern's transform as its matrix.
 */
#include "graphics/cairo/cairo_pattern.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace fw::gui {

namespace {

struct Rgba {
  double r, g, b, a;
};

Rgba Weighted(const Color& color, float weight) {
  // Alpha is scaled, then truncated and clamped to a byte: A 200 at weight 0.5 gives 100, that is
  // 100/255.
  int alpha = std::clamp(static_cast<int>(color.A * weight), 0, 255);
  return {color.R / 255.0, color.G / 255.0, color.B / 255.0, alpha / 255.0};
}

Rgba Mix(const Rgba& a, const Rgba& b, double f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

std::vector<Pattern::Stop> SortedStops(const Pattern& pattern) {
  std::vector<Pattern::Stop> stops = pattern.stops;
  // The sort is stable, so stops sharing an offset keep the order that makes a hard stop.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.offset < b.offset; });
  return stops;
}

cairo_extend_t ToCairo(Pattern::Extend extend) {
  switch (extend) {
    case Pattern::Extend::None:
      return CAIRO_EXTEND_NONE;
    case Pattern::Extend::Repeat:
      return CAIRO_EXTEND_REPEAT;
    case Pattern::Extend::Reflect:
      return CAIRO_EXTEND_REFLECT;
    case Pattern::Extend::Pad:
      break;
  }
  return CAIRO_EXTEND_PAD;
}

// The colours at both ends of [t0, t1], which lies between two neighbouring stops (the
// caller splits at every stop), so a hard stop (two stops at one offset) stays hard.
void SpanColors(const std::vector<Pattern::Stop>& stops, float weight, double t0, double t1,
                Rgba& c0, Rgba& c1) {
  double mid = 0.5 * (t0 + t1);
  // after is the first stop past the span's middle, so from is the last stop at or before it and
  // width is never 0. For example, stops at 0 and 0.5 with the span [0.25, 0.375] give mid 0.3125
  // and mixes of 0.5 and 0.75.
  auto after = std::upper_bound(stops.begin(), stops.end(), mid,
                                [](double t, const Pattern::Stop& s) { return t < s.offset; });
  if (after == stops.begin()) {
    c0 = c1 = Weighted(stops.front().color, weight);
    return;
  }
  if (after == stops.end()) {
    c0 = c1 = Weighted(stops.back().color, weight);
    return;
  }
  const Pattern::Stop& from = *(after - 1);
  double width = after->offset - from.offset;
  Rgba a = Weighted(from.color, weight), b = Weighted(after->color, weight);
  c0 = Mix(a, b, (t0 - from.offset) / width);
  c1 = Mix(a, b, (t1 - from.offset) / width);
}

// Cairo has no sweep gradient: a fan of mesh patches around the centre, each at most an
// eighth of a turn and none across a stop, reaching past the clip's farthest corner.
cairo_pattern_t* CreateSweep(cairo_t* cr, const Pattern& pattern, float weight) {
  std::vector<Pattern::Stop> stops = SortedStops(pattern);
  double cx = pattern.geometry[0], cy = pattern.geometry[1];
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  const Transform& t = pattern.transform;
  double radius = 0.0;
  // Maps the clip's corners through the pattern transform and keeps the farthest distance from the
  // centre, plus one unit, so the fan covers the whole clip.
  for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}}) {
    double px = t.xx * x + t.xy * y + t.tx, py = t.yx * x + t.yy * y + t.ty;
    radius = std::max(radius, std::hypot(px - cx, py - cy));
  }
  radius += 1.0;

  std::vector<double> cuts;
  // Cuts fall at every eighth of a turn and at each stop. Sorting puts duplicates side by side,
  // and their empty spans are skipped below.
  for (int i = 0; i <= 8; ++i)
    cuts.push_back(i / 8.0);
  for (const Pattern::Stop& stop : stops)
    cuts.push_back(stop.offset);
  std::sort(cuts.begin(), cuts.end());

  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  constexpr double kTurn = 2.0 * std::numbers::pi;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    double t0 = cuts[i], t1 = cuts[i + 1];
    if (t1 - t0 <= 1e-9) continue;
    double a0 = t0 * kTurn, a1 = t1 * kTurn;
    // The handles lie along the end tangents, each k long; for an eighth turn, k is about 0.265 of
    // the radius.
    double k = 4.0 / 3.0 * std::tan((a1 - a0) / 4.0) * radius;  // arc as one cubic
    double p0x = cx + radius * std::cos(a0), p0y = cy + radius * std::sin(a0);
    double p1x = cx + radius * std::cos(a1), p1y = cy + radius * std::sin(a1);
    Rgba c0, c1;
    SpanColors(stops, weight, t0, t1, c0, c1);
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, cx, cy);
    cairo_mesh_pattern_line_to(mesh, p0x, p0y);
    cairo_mesh_pattern_curve_to(mesh, p0x - k * std::sin(a0), p0y + k * std::cos(a0),
                                p1x + k * std::sin(a1), p1y - k * std::cos(a1), p1x, p1y);
    cairo_mesh_pattern_line_to(mesh, cx, cy);
    // Corners 0 and 1 (the centre and the arc's start) take the start colour, and corners 2 and 3
    // take the end colour, so colour changes only with angle.
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 0, c0.r, c0.g, c0.b, c0.a);
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 1, c0.r, c0.g, c0.b, c0.a);
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 2, c1.r, c1.g, c1.b, c1.a);
    cairo_mesh_pattern_set_corner_color_rgba(mesh, 3, c1.r, c1.g, c1.b, c1.a);
    cairo_mesh_pattern_end_patch(mesh);
  }
  return mesh;
}

}  // namespace

cairo_pattern_t* CreateCairoPattern(cairo_t* cr, const Pattern& pattern, float weight) {
  if (pattern.kind == Pattern::Kind::Solid) {
    Rgba c = Weighted(pattern.color, weight);
    return cairo_pattern_create_rgba(c.r, c.g, c.b, c.a);
  }
  const Transform& t = pattern.transform;
  cairo_matrix_t m;
  // Cairo's init takes the components in xx, yx, xy, yy order.
  cairo_matrix_init(&m, t.xx, t.yx, t.xy, t.yy, t.tx, t.ty);
  // The copy is inverted only to test for a singular matrix; m itself becomes the pattern matrix.
  cairo_matrix_t inverse = m;
  // Nothing to draw without stops, or through a transform that flattens the plane.
  if (pattern.stops.empty() || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
    return cairo_pattern_create_rgba(0, 0, 0, 0);
  }
  cairo_pattern_t* created;
  const std::array<float, 4>& g = pattern.geometry;
  if (pattern.kind == Pattern::Kind::Sweep) {
    // The mesh is sized from cr's clip, so that clip must be in place before the source is made.
    created = CreateSweep(cr, pattern, weight);
  } else {
    // A linear gradient runs from (g[0], g[1]) to (g[2], g[3]); a radial one grows from a point at
    // (g[0], g[1]) out to radius g[2].
    created = pattern.kind == Pattern::Kind::Linear
                  ? cairo_pattern_create_linear(g[0], g[1], g[2], g[3])
                  : cairo_pattern_create_radial(g[0], g[1], 0.0, g[0], g[1], g[2]);
    for (const Pattern::Stop& stop : SortedStops(pattern)) {
      Rgba c = Weighted(stop.color, weight);
      cairo_pattern_add_color_stop_rgba(created, stop.offset, c.r, c.g, c.b, c.a);
    }
    cairo_pattern_set_extend(created, ToCairo(pattern.extend));
  }
  // The matrix is set last, so all three kinds map through the same transform.
  cairo_pattern_set_matrix(created, &m);
  return created;
}

}  // namespace fw::gui
