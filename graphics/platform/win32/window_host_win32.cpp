/*
 * Builds the Win32 graphics context for the window host from the delegate, size, frame rate and
 * draw scale.
 */
#include "graphics/platform/win32/graphics_win.h"
#include "graphics/platform/window_host.h"

namespace fw::gui {

std::unique_ptr<Graphics> MakeWindowHostGraphics(GraphicsEditorDelegate* delegate, int width,
                                                 int height, int fps, float drawScale) {
  return std::make_unique<GraphicsWin>(delegate, width, height, fps, drawScale);
}

}  // namespace fw::gui
