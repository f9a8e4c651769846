/*
 * Builds the X11 graphics for the window host: a new GraphicsX11 of the given size, frame rate and
 * draw scale, owned by the caller.
 */
#include "graphics/platform/window_host.h"
#include "graphics/platform/x11/graphics_x11.h"

namespace fw::gui {

std::unique_ptr<Graphics> MakeWindowHostGraphics(GraphicsEditorDelegate* delegate, int width,
                                                 int height, int fps, float drawScale) {
  return std::make_unique<GraphicsX11>(delegate, width, height, fps, drawScale);
}

}  // namespace fw::gui
