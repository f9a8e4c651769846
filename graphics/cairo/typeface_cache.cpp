/*
 * Keeps the font faces registered with the drawing backend in one process-wide list, keyed by font
 * id. Add loads the font bytes into a FreeType face, wraps that face in a Cairo font face, and
 * attaches an owner record so the FreeType face and its bytes stay alive until Cairo releases the
 * face. Every live drawing context registers with ContextCreated and unregisters with
 * ContextDestroyed. When the last one goes, the list is cleared.
 */
#include "graphics/cairo/typeface_cache.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace fw::gui {

namespace {

// FreeType's library lives for the process: cairo may release a face after we do.
FT_Library FreeTypeLibrary() {
  // Created once, on first use; if FreeType fails to initialize, the stored null makes every later
  // Add fail instead of retrying.
  static FT_Library library = [] {
    FT_Library created = nullptr;
    return FT_Init_FreeType(&created) == 0 ? created : nullptr;
  }();
  return library;
}

// What a cairo font face keeps alive until cairo lets go of it.
struct FaceOwner {
  FT_Face face;
  // FT_New_Memory_Face reads from the caller's buffer without copying it, so this shared pointer
  // keeps the font bytes alive for as long as the face exists.
  std::shared_ptr<const void> bytes;
};

const cairo_user_data_key_t kFaceOwnerKey{};

// Cairo runs this when the font face's last reference goes. The FreeType face is freed before the
// owner, because deleting the owner can release the bytes the face reads from.
void ReleaseFace(void* data) {
  auto* owner = static_cast<FaceOwner*>(data);
  FT_Done_Face(owner->face);
  delete owner;
}

}  // namespace

TypefaceCache& TypefaceCache::Instance() {
  // The cache is allocated once and never deleted, so it outlives every context that uses it.
  static TypefaceCache* cache = new TypefaceCache;
  return *cache;
}

bool TypefaceCache::Add(const std::string& fontId, const FontData& font, const FontInfo& info) {
  // A font id that is already present succeeds at once, keeping the first face and info; a new
  // font under the same id is ignored.
  if (Find(fontId)) return true;
  FT_Library library = FreeTypeLibrary();
  FT_Face face = nullptr;
  if (!library || font.bytes.empty() ||
      FT_New_Memory_Face(library, font.bytes.data(), static_cast<FT_Long>(font.bytes.size()),
                         font.faceIndex, &face) != 0) {
    return false;
  }
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  auto* owner = new FaceOwner{face, font.owner};
  // If attaching fails, Cairo never registered the callback, so the Cairo face is destroyed and
  // the owner is released here by hand.
  if (cairo_font_face_set_user_data(cairoFace, &kFaceOwnerKey, owner, ReleaseFace) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    ReleaseFace(owner);
    return false;
  }
  entries_.push_back({fontId, {cairoFace, info}});
  return true;
}

const Typeface* TypefaceCache::Find(const std::string& fontId) const {
  for (const Entry& entry : entries_) {
    if (entry.fontId == fontId) return &entry.typeface;
  }
  return nullptr;
}

void TypefaceCache::ContextCreated() {
  std::lock_guard lock(mutex_);
  ++liveContexts_;
}

void TypefaceCache::ContextDestroyed() {
  std::lock_guard lock(mutex_);
  // Only the destruction of the last live context empties the list; Cairo faces still referenced
  // elsewhere survive until Cairo releases them.
  if (--liveContexts_ == 0) Clear();
}

void TypefaceCache::Clear() {
  for (Entry& entry : entries_)
    cairo_font_face_destroy(entry.typeface.face);
  entries_.clear();
}

}  // namespace fw::gui
