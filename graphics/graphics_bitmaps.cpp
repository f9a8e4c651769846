/*
 * Fetches bitmaps by name through a process-wide cache keyed by name and integer scale, and also
 * registers fonts from resources or from installed system fonts. Bitmaps are decoded from memory
 * or from images found among the resources, and a copy is rendered at another scale when the
 * source's scale differs. Each public entry point takes the cache's lock and calls a Locked
 * variant that expects that lock to be held. FetchBitmapLocked tries an exact cache hit first,
 * then a decode or a cached copy at another scale. Anything at the wrong scale goes to
 * RescaleBitmapLocked, which draws it into a layer and caches the result, and MakeBitmap wraps
 * each result with its logical size and frame layout.
 */
#include <cmath>
#include <mutex>

#include "graphics/graphics.h"
#include "graphics/platform/system_fonts.h"

namespace fw::gui {

namespace {

// Wraps a backend bitmap with its size in logical units, which is the pixel size divided by the
// bitmap's scale: 300×150 pixels at scale 2 give 150×75. A frame count below 1 becomes 1.
Bitmap MakeBitmap(BackendBitmap* api, int frames, bool framesHorizontal, const std::string& name) {
  return {api,
          static_cast<int>(api->PixelWidth() / api->Scale()),
          static_cast<int>(api->PixelHeight() / api->Scale()),
          std::max(frames, 1),
          framesHorizontal,
          name};
}

}  // namespace

Bitmap Graphics::FetchBitmap(const std::string& name, int frames, bool framesHorizontal,
                             int targetScale) {
  // The cache's lock is held for the whole of FetchBitmapLocked, which expects it to be held
  // throughout.
  std::lock_guard lock(BitmapCache::Instance().Lock());
  return FetchBitmapLocked(name, frames, framesHorizontal, targetScale, {});
}

Bitmap Graphics::FetchBitmapFromMemory(const std::string& name, std::span<const unsigned char> data,
                                       int frames, bool framesHorizontal, int targetScale) {
  std::lock_guard lock(BitmapCache::Instance().Lock());
  return FetchBitmapLocked(name, frames, framesHorizontal, targetScale, data);
}

// memory: the image's bytes (at scale 1) instead of a resource search.
Bitmap Graphics::FetchBitmapLocked(const std::string& name, int frames, bool framesHorizontal,
                                   int targetScale, std::span<const unsigned char> memory) {
  BitmapCache& cache = BitmapCache::Instance();
  // Zero means the scale the window draws at, rounded up: a draw scale of 1.5 on a screen scale of
  // 2 gives ceil(3.0) = 3, and 1.25 × 1 gives 2.
  if (targetScale == 0) targetScale = static_cast<int>(std::ceil(drawScale_ * screenScale_));
  // An exact hit on name and scale returns the cached bitmap without decoding; the frame layout
  // comes from this call, not from the cache.
  if (BackendBitmap* cached = cache.Find(name, targetScale)) {
    return MakeBitmap(cached, frames, framesHorizontal, name);
  }
  std::string extension = FileExtension(name);
  // Bytes from memory skip the extension check; a name with an unsupported extension returns an
  // empty Bitmap before any search.
  if (memory.empty() && !ImageTypeSupported(extension)) return {};

  std::unique_ptr<BackendBitmap> decoded;
  BackendBitmap* source = nullptr;
  if (!memory.empty()) {
    decoded = DecodeBitmap(memory, 1);
    source = decoded.get();
  } else {
    std::string path;
    int foundScale = 0;
    // FindImage may settle on a scale other than the one asked for, and reports it in foundScale.
    ResourceLocation where = resources_.FindImage(name, extension, path, targetScale, foundScale);
    if (where != ResourceLocation::NotFound) {
      // A file found at another scale may already be cached at that scale, which saves a decode;
      // at the asked-for scale the earlier Find has already missed.
      source = foundScale != targetScale ? cache.Find(name, foundScale) : nullptr;
      if (!source) {
        std::vector<unsigned char> fileBytes;
        std::span<const unsigned char> bytes;
        // Module resources are read in place as a span, while files are read into fileBytes, which
        // must outlive the decode that the span feeds.
        if (where == ResourceLocation::Module) {
          bytes = resources_.ResourceBytes(path, extension);
        } else {
          fileBytes = resources_.LoadBytes(path, extension);
          bytes = fileBytes;
        }
        if (!bytes.empty()) decoded = DecodeBitmap(bytes, foundScale);
        source = decoded.get();
      }
    } else if (int cachedScale = cache.FindCachedScale(name, targetScale)) {
      source = cache.Find(name, cachedScale);
    }
  }
  if (!source) return {};

  // Only a source already at the target scale is returned as it is: a fresh decode is handed to
  // the cache, which owns it from then on, and a cached source is returned unchanged.
  if (source->Scale() == static_cast<float>(targetScale)) {
    if (decoded) source = cache.Insert(std::move(decoded), name, targetScale);
    return MakeBitmap(source, frames, framesHorizontal, name);
  }
  // The source goes out of scope (and out of memory) if it was decoded just now.
  return RescaleBitmapLocked(MakeBitmap(source, frames, framesHorizontal, name), name, targetScale);
}

Bitmap Graphics::RescaleBitmap(const Bitmap& bitmap, const std::string& name, int targetScale) {
  std::lock_guard lock(BitmapCache::Instance().Lock());
  return RescaleBitmapLocked(bitmap, name, targetScale);
}

Bitmap Graphics::RescaleBitmapLocked(const Bitmap& bitmap, const std::string& name,
                                     int targetScale) {
  // An empty bitmap or a target scale of zero or below gives an empty Bitmap.
  if (bitmap.IsNone() || targetScale <= 0) return {};
  // The layer is rendered with the screen scale set to the target and the draw scale set to the
  // source's draw scale; both members are restored before the result is checked.
  float savedScreenScale = std::exchange(screenScale_, static_cast<float>(targetScale));
  float savedDrawScale = std::exchange(drawScale_, bitmap.api->DrawScale());
  float drawScale = bitmap.api->DrawScale();
  // The layer is the bitmap's size divided by its draw scale: a 100×50 bitmap with draw scale 2
  // gives a 50×25 layer.
  StartLayer({0.0f, 0.0f, bitmap.W / drawScale, bitmap.H / drawScale});
  DrawBitmapFrame(bitmap, {0.0f, 0.0f, static_cast<float>(bitmap.W), static_cast<float>(bitmap.H)},
                  0.0f, 0.0f);
  std::unique_ptr<BackendBitmap> pixels = EndLayer();
  screenScale_ = savedScreenScale;
  drawScale_ = savedDrawScale;
  if (!pixels) return {};
  // The rendered pixels are cached under the target scale, so the next fetch at that scale is an
  // exact hit.
  BackendBitmap* stored = BitmapCache::Instance().Insert(std::move(pixels), name, targetScale);
  return MakeBitmap(stored, bitmap.N, bitmap.framesHorizontal, name);
}

Bitmap Graphics::CacheBitmap(std::unique_ptr<BackendBitmap> bitmap, const std::string& name,
                             int frames, bool framesHorizontal) {
  // A null bitmap is refused before the lock is taken.
  if (!bitmap) return {};
  std::lock_guard lock(BitmapCache::Instance().Lock());
  BitmapCache& cache = BitmapCache::Instance();
  float scale = bitmap->Scale();
  // A name already cached at this scale is refused, and the bitmap passed in is then destroyed
  // with its unique_ptr when the call returns.
  if (cache.Find(name, scale)) return {};
  BackendBitmap* stored = cache.Insert(std::move(bitmap), name, scale);
  return MakeBitmap(stored, frames, framesHorizontal, name);
}

bool Graphics::UncacheBitmap(const BackendBitmap* bitmap) {
  std::lock_guard lock(BitmapCache::Instance().Lock());
  return BitmapCache::Instance().Remove(bitmap);
}

std::vector<unsigned char> Graphics::LoadResourceBytes(const std::string& name,
                                                       const std::string& type) const {
  return resources_.LoadBytes(name, type);
}

ResourceLocation Graphics::LocateResource(const std::string& name, const std::string& type,
                                          std::string& outPath) const {
  return resources_.Locate(name, type, outPath);
}

bool Graphics::RegisterFont(const std::string& fontId, const std::string& fileName) {
  std::string path;
  FontData font;
  // Fonts in the module are read as resource bytes, while font files are mapped from disk.
  switch (resources_.Locate(fileName, "TTF", path)) {
    case ResourceLocation::Module:
      font.bytes = resources_.ResourceBytes(path, "TTF");
      break;
    case ResourceLocation::File:
      font = MapFontFile(path);
      break;
    case ResourceLocation::NotFound:
      return false;
  }
  // Loading happens only when the bytes parse as a font; missing or unreadable data returns false.
  std::optional<FontInfo> info = ParseFontInfo(font.bytes);
  if (!info) return false;
  return LoadTypeface(fontId, font, *info);
}

bool Graphics::RegisterSystemFont(const std::string& fontId, const std::string& family,
                                  const std::string& style) {
  std::optional<SystemFontFile> file = FindSystemFont(family, style);
  if (!file) return false;
  FontData font = MapFontFile(file->path);
  // The face index from the platform lookup picks one face out of a collection file, both for
  // parsing and for loading.
  font.faceIndex = file->faceIndex;
  std::optional<FontInfo> info = ParseFontInfo(font.bytes, font.faceIndex);
  if (!info) return false;
  return LoadTypeface(fontId, font, *info);
}

}  // namespace fw::gui
