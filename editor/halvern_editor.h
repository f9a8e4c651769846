#pragma once

#include <memory>

#include "editor/panel_layout.h"
#include "graphics/graphics.h"

// The product's editor: the graphics context it opens in and the controls over the panel.
namespace halvern_editor {

// The window host's context at the remembered display scale.
std::unique_ptr<fw::gui::Graphics> MakeGraphics(fw::gui::GraphicsEditorDelegate* delegate);

// The artwork at the context's resolution. When it cannot be had, a bitmap that draws
// nothing but has the artwork's frame size in points.
fw::gui::Bitmap FetchArtwork(fw::gui::Graphics& g, const panel::Artwork& art);

// Fills a new context with the panel and its controls; the list order is the paint order
// and the hit-test priority.
void Layout(fw::gui::Graphics& g);

// An opening editor takes the remembered scale: another instance may have changed it since
// this one last closed.
void ApplyStoredDisplayScale(fw::gui::Graphics* g);
// A closing editor's scale becomes the remembered one.
void StoreDisplayScale(const fw::gui::Graphics* g);

}  // namespace halvern_editor
