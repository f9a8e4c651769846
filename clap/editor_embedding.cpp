/*
 * Carries out the host's gui calls for one instance by forwarding them to the plug-in's editor and
 * keeping the embedding state between calls. Create only records the request, and SetParent stores
 * the native parent and opens the editor through Open. Open applies any size the host set while
 * the editor was closed. HostResize resizes the editor and then asks the host to resize, marking
 * the request so that the host's echoing SetSize is skipped.
 */
#include "clap/editor_embedding.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "clap/clap_plugin.h"
#include "clap/window_api.h"

namespace fw {
namespace {

// Host sizes beyond int32 are clamped rather than wrapped into negative sizes.
int32_t HostSize(uint32_t value) {
  return static_cast<int32_t>(std::min<uint32_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

bool EditorEmbedding::IsApiSupported(const char* api, bool isFloating) {
  // Only embedded windows of this build's API are accepted; a null api or any floating request
  // answers false.
  return api && !isFloating && std::strcmp(api, kWindowApi) == 0;
}

bool EditorEmbedding::HasEditor() const {
  return plugin_.HasEditor();
}

bool EditorEmbedding::Create(const char* api, bool isFloating) {
  // Nothing opens here; the editor opens once SetParent supplies a parent window.
  if (!HasEditor() || !IsApiSupported(api, isFloating)) return false;
  created_ = true;
  return true;
}

void EditorEmbedding::Destroy() {
  if (!HasEditor()) return;
  plugin_.CloseEditor();
  editorOpen_ = false;
  sizePending_ = false;
  parent_ = nullptr;
  created_ = false;
}

bool EditorEmbedding::SetScale(double scale) {
  if (!HasEditor()) return false;
  plugin_.SetEditorScreenScale(static_cast<float>(scale));
  return true;
}

bool EditorEmbedding::GetSize(uint32_t* width, uint32_t* height) const {
  if (!HasEditor() || !width || !height) return false;
  *width = static_cast<uint32_t>(plugin_.EditorWidth());
  *height = static_cast<uint32_t>(plugin_.EditorHeight());
  return true;
}

bool EditorEmbedding::CanResize() const {
  return HasEditor() && plugin_.HostCanResize();
}

bool EditorEmbedding::AdjustSize(uint32_t* width, uint32_t* height) const {
  if (!HasEditor() || !width || !height) return false;
  // The host's sizes are clamped into int32, adjusted in place by the editor's constraints, and
  // written back for the host.
  int32_t w = HostSize(*width), h = HostSize(*height);
  plugin_.ConstrainEditorSize(w, h);
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

bool EditorEmbedding::Open() {
  editorOpen_ = plugin_.OpenEditor(parent_) != nullptr;
  // A size the host set while the editor was closed is applied once, after the window exists, so
  // the window is fitted to it.
  if (editorOpen_ && sizePending_) {
    sizePending_ = false;
    plugin_.SetEditorSize(pendingWidth_, pendingHeight_);
    plugin_.FitEditorToSize(pendingWidth_, pendingHeight_);
  }
  return editorOpen_;
}

bool EditorEmbedding::SetSize(uint32_t width, uint32_t height) {
  if (!HasEditor()) return false;
  const int32_t w = HostSize(width), h = HostSize(height);
  const bool current = w == plugin_.EditorWidth() && h == plugin_.EditorHeight();
  if (ownResizeRequest_ && current) return true;  // the host echoes our own request
  // With no window yet, the editor takes the size at once, and Open fits the window to it later.
  if (!editorOpen_) {
    plugin_.SetEditorSize(w, h);
    pendingWidth_ = w;
    pendingHeight_ = h;
    sizePending_ = true;
    return true;
  }
  if (current) return true;
  plugin_.SetEditorSize(w, h);
  plugin_.FitEditorToSize(w, h);
  return true;
}

bool EditorEmbedding::SetParent(const clap_window_t* window) {
  if (!HasEditor() || !window || !IsApiSupported(window->api, false)) return false;
  // The parent is stored before Open, which reads it, and cleared on failure so Show cannot reopen
  // into it.
  parent_ = NativeParent(*window);
  if (Open()) return true;
  parent_ = nullptr;
  return false;
}

bool EditorEmbedding::Show() {
  if (!HasEditor() || !parent_) return false;
  return editorOpen_ || Open();
}

bool EditorEmbedding::Hide() {
  if (!HasEditor()) return false;
  // The parent and any pending size are kept, so Show can reopen into the same window.
  plugin_.CloseEditor();
  editorOpen_ = false;
  return true;
}

bool EditorEmbedding::HostResize(int32_t width, int32_t height) {
  const bool differs = width != plugin_.EditorWidth() || height != plugin_.EditorHeight();
  // Answers true without acting when the size is unchanged, or when the editor is closed with a
  // host size pending, which keeps that pending size.
  if (!HasEditor() || !differs || (!editorOpen_ && sizePending_)) return true;
  plugin_.SetEditorSize(width, height);
  const clap_host_gui_t* gui = plugin_.Host().gui;
  if (gui && gui->request_resize) {
    // Set around the call so that a SetSize the host makes from inside request_resize with the
    // same size returns at the echo check.
    ownResizeRequest_ = true;
    gui->request_resize(plugin_.Host().host, static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height));
    ownResizeRequest_ = false;
  }
  return true;
}

}  // namespace fw
