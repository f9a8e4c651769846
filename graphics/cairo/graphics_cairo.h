/*
 * Declares the Cairo CPU drawing backend for Graphics and CairoBitmap, which holds a Cairo surface
 * for a decoded image or an offscreen layer. GraphicsCairo draws into its own pixel buffer, and a
 * window host reads that buffer through PixelData, PixelBufferWidth, PixelBufferHeight and
 * RowBytes. Every drawing call goes through Context(). While StartLayer has pushed layers, that is
 * the context of the innermost layer. Otherwise it is the main context cr_. EndLayer hands a
 * finished layer back as a BackendBitmap, which ApplyLayerDropShadow can then process.
 */
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graphics/graphics.h"

namespace fw::gui {

// Pixels of one decoded image or offscreen layer.
class CairoBitmap final : public BackendBitmap {
 public:
  // Takes over the surface reference.
  CairoBitmap(cairo_surface_t* surface, float scale, float drawScale);
  ~CairoBitmap() override;
  // Hands out the stored pointer without taking a new reference, so callers borrow the surface for
  // as long as this bitmap lives.
  cairo_surface_t* Surface() const { return surface_; }

 private:
  cairo_surface_t* surface_;
};

// The drawing backend: renders on the CPU into the context's own pixel buffer,
// premultiplied BGRA in memory, rows top to bottom, each exactly width × 4 bytes, so a
// window host can present it as it is.
class GraphicsCairo : public Graphics {
 public:
  GraphicsCairo(GraphicsEditorDelegate* delegate, int width, int height, int fps, float drawScale);
  ~GraphicsCairo() override;

  const char* DrawingInterface() const override { return "CAIRO | CPU"; }
  bool ImageTypeSupported(const std::string& extension) const override;

  // Reinterprets the 32-bit words as bytes: one uint32_t per pixel supplies the four bytes per
  // pixel that RowBytes counts.
  const uint8_t* PixelData() const { return reinterpret_cast<const uint8_t*>(pixels_.data()); }
  int PixelBufferWidth() const { return pixelWidth_; }
  int PixelBufferHeight() const { return pixelHeight_; }
  // Rows carry no padding: a buffer 300 pixels wide has a stride of 1200 bytes, and the host must
  // use exactly this value.
  int RowBytes() const { return pixelWidth_ * 4; }

  void DrawBitmapFrame(const Bitmap& bitmap, const Rect& dest, float srcX, float srcY,
                       const Blend* blend = nullptr) override;
  float MeasureText(const TextStyle& style, const std::string& text, Rect& bounds) override;
  void DrawText(const TextStyle& style, const std::string& text, const Rect& bounds,
                const Blend* blend = nullptr) override;
  Color ReadPixel(float x, float y) override;

  void PathClear() override;
  void PathClose() override;
  void PathArc(float cx, float cy, float r, float a1, float a2, bool clockwise = true) override;
  void PathMoveTo(float x, float y) override;
  void PathLineTo(float x, float y) override;
  void PathCubicTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override;
  void PathQuadraticTo(float cx, float cy, float x2, float y2) override;
  void PathStroke(const Pattern& pattern, float thickness, const StrokeOptions& options,
                  const Blend* blend) override;
  void PathFill(const Pattern& pattern, const FillOptions& options, const Blend* blend) override;

  void StartLayer(const Rect& r) override;
  std::unique_ptr<BackendBitmap> EndLayer() override;
  bool ApplyLayerDropShadow(BackendBitmap& layer, const Shadow& shadow) override;

 protected:
  void RebuildPixelBuffer() override;
  void ApplyTransform(const Transform& t) override;
  void ClipToRect(const Rect& r) override;
  std::unique_ptr<BackendBitmap> DecodeBitmap(std::span<const unsigned char> data,
                                              int scale) override;
  bool LoadTypeface(const std::string& fontId, const FontData& font, const FontInfo& info) override;

 private:
  // Each open layer owns its own surface and context and records the rectangle it covers, so
  // drawing can be redirected away from the main buffer until the layer ends.
  struct Layer {
    cairo_surface_t* surface;
    cairo_t* cr;
    Rect rect;
    std::optional<Rect> previousClip;
  };
  struct TextLayout;
  bool LayoutText(const TextStyle& style, const std::string& text, const Rect& bounds,
                  TextLayout& out);
  // Nested layers stack: drawing always lands in the most recently started layer, and only the
  // main context is used when the stack is empty.
  cairo_t* Context() const { return layers_.empty() ? cr_ : layers_.back().cr; }
  cairo_matrix_t BaseMatrix() const;
  void ReleaseSurface();
  void ResetClip();

  // One 32-bit word per pixel, in the premultiplied BGRA layout described on the class.
  std::vector<uint32_t> pixels_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::vector<Layer> layers_;
  Transform userTransform_;
  std::optional<Rect> clip_;  // none outside a control's paint
};

}  // namespace fw::gui
