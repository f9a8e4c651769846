/*
 * Opens a private Xlib connection for each editor window, creates a 24-bit TrueColor child of the
 * host's window, and copies rectangles of a 32-bit BGRA buffer into it. It uses an MIT-SHM segment
 * when the server accepts one and XPutImage otherwise. Each step the server may refuse is followed
 * by XSync and a look at ErrorTrap's count for this connection, so a refusal becomes a false
 * return instead of reaching Xlib's default handler. Open must come first: the other methods
 * return early while display_ is null, and several also return once the host has destroyed the
 * window. ReadResources reloads the DPI and double-click time whenever the root's RESOURCE_MANAGER
 * property changes.
 */
#include "graphics/platform/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fw::gui {
namespace {

// Errors on our own connections are counted; every other connection's errors go to the
// handler that was installed before ours. The handler is installed while any editor
// window exists and removed with the last, so an unloaded module leaves none behind.
struct ErrorTrap {
  // The handler that the first Attach replaced; the last Detach puts it back.
  XErrorHandler previous = nullptr;
  std::vector<std::pair<Display*, int>> displays;  // connection, errors seen

  // Xlib calls this for each error on any connection in the process. It searches the attached
  // connections linearly; an error on an unknown connection goes to the earlier handler, and is
  // dropped with 0 when there was none.
  static int Handle(Display* display, XErrorEvent* error) {
    ErrorTrap& trap = Instance();
    for (auto& [d, errors] : trap.displays) {
      if (d == display) {
        ++errors;
        return 0;
      }
    }
    return trap.previous ? trap.previous(display, error) : 0;
  }
  // A function-local static, built on first use and shared by all windows, so every connection
  // registers with the same trap.
  static ErrorTrap& Instance() {
    static ErrorTrap trap;
    return trap;
  }
  // Only the first Attach installs Handle, so with two windows open the saved previous handler is
  // still the foreign one and not Handle itself.
  void Attach(Display* display) {
    if (displays.empty()) previous = XSetErrorHandler(Handle);
    displays.emplace_back(display, 0);
  }
  void Detach(Display* display) {
    // This removes every entry for the connection; the handler is restored only when no connection
    // is left.
    std::erase_if(displays, [display](const auto& d) { return d.first == display; });
    if (!displays.empty()) return;
    // XSetErrorHandler returns the handler it replaces, so this one call both restores the saved
    // handler and reports which handler was current.
    XErrorHandler current = XSetErrorHandler(previous);
    // Someone installed a handler after ours: theirs stays.
    if (current != Handle) XSetErrorHandler(current);
    previous = nullptr;
  }
  // Errors seen on the connection since the last call.
  int Take(Display* display) {
    // The count is reset to zero, so a check after each XSync sees only the errors caused since
    // the previous check. A connection that is not attached gives 0.
    for (auto& [d, errors] : displays) {
      if (d == display) return std::exchange(errors, 0);
    }
    return 0;
  }
};

// The shapes' X font cursors; 5 is the bottom-right corner of the editor's zoom handle.
constexpr unsigned kFontCursors[14] = {
    XC_left_ptr,
    XC_xterm,
    XC_watch,
    XC_crosshair,
    XC_sb_up_arrow,
    XC_bottom_right_corner,
    XC_bottom_left_corner,
    XC_sb_h_double_arrow,
    XC_sb_v_double_arrow,
    XC_fleur,
    XC_X_cursor,
    XC_hand2,
    XC_watch,
    XC_question_arrow,
};

// A value of the resource database text (as the RESOURCE_MANAGER property holds it).
bool ResourceValue(const std::string& resources, const char* name, const char* cls,
                   std::string& out) {
  // The whole text is parsed into a fresh database on every call and destroyed before returning.
  // Empty text, or text Xrm cannot parse, gives false and leaves out unchanged.
  XrmDatabase db = XrmGetStringDatabase(resources.c_str());
  if (!db) return false;
  char* type = nullptr;
  XrmValue value{};
  bool found = XrmGetResource(db, name, cls, &type, &value) && value.addr;
  // Xrm stores string values with their terminating NUL counted in size, so one byte is dropped: a
  // stored "144" has size 4 and yields "144".
  if (found) out.assign(value.addr, value.size > 0 ? value.size - 1 : 0);
  XrmDestroyDatabase(db);
  return found;
}

}  // namespace

// Pairs the XImage whose data points into the shared segment with the segment's id and address
// that both Xlib and shmdt need.
struct X11Window::SharedImage {
  XImage* image = nullptr;
  XShmSegmentInfo info{};
};

X11Window::~X11Window() {
  Close();
}

// Calls Close first, so a second Open releases the previous connection and window. A zero parent
// or a non-positive size fails before any connection is made; XOpenDisplay(nullptr) connects to
// the display named by the DISPLAY environment variable.
bool X11Window::Open(unsigned long parent, int width, int height) {
  Close();
  if (parent == 0 || width <= 0 || height <= 0) return false;
  display_ = XOpenDisplay(nullptr);
  if (!display_) return false;
  // Attached before the first request, so errors from XCreateWindow and the later calls are
  // counted instead of reaching another handler.
  ErrorTrap::Instance().Attach(display_);
  // Required before the Xrm calls that ReadResources makes through ResourceValue.
  XrmInitialize();
  const int screen = DefaultScreen(display_);
  XVisualInfo info{};
  // The buffer is 32-bit BGRA in memory: a 24-bit TrueColor visual shows it as it is.
  if (!XMatchVisualInfo(display_, screen, 24, TrueColor, &info) || info.red_mask != 0xff0000 ||
      info.green_mask != 0xff00 || info.blue_mask != 0xff) {
    // Close also detaches the trap and closes the connection, so a failed Open leaves nothing
    // behind.
    Close();
    return false;
  }
  visual_ = info.visual;
  XSetWindowAttributes attributes{};
  // A child whose visual may differ from its parent's needs a colormap of its own visual and an
  // explicit border pixel; without them the server answers BadMatch.
  colormap_ = XCreateColormap(display_, parent, info.visual, AllocNone);
  attributes.colormap = colormap_;
  // With no background, the server does not clear exposed areas, so the window keeps what it shows
  // until the next Present.
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  // StructureNotifyMask delivers the DestroyNotify that ProcessEvents uses to learn that the host
  // destroyed the window.
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                          StructureNotifyMask;
  window_ = XCreateWindow(display_, parent, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 24, InputOutput, info.visual,
                          CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
  // XSync makes the server process XCreateWindow and report any error, such as a parent id it does
  // not know, before Take reads the count.
  XSync(display_, False);
  if (ErrorTrap::Instance().Take(display_) != 0) {
    Close();
    return false;
  }
  // parent_ and windowAlive_ are set only after the server has accepted the window, so
  // ForwardToParent and the drawing calls stay inert on a failed open.
  parent_ = parent;
  windowAlive_ = true;
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  int major = 0, minor = 0;
  Bool pixmaps = False;
  // The pixmaps result is not used; what matters is whether the extension answers, and
  // CreateSharedImage later confirms that attaching actually works.
  shmAvailable_ = XShmQueryVersion(display_, &major, &minor, &pixmaps) == True;
  blankCursor_ = 0;
  resourceManagerAtom_ = XInternAtom(display_, "RESOURCE_MANAGER", False);
  // Selecting PropertyChangeMask on the root makes the server send the PropertyNotify events that
  // ProcessEvents watches for resource changes.
  XSelectInput(display_, RootWindow(display_, screen), PropertyChangeMask);
  ReadResources();
  // Mapping comes last, and the second sync catches errors from the GC, the root selection and the
  // map itself.
  XMapWindow(display_, window_);
  XSync(display_, False);
  if (ErrorTrap::Instance().Take(display_) != 0) {
    Close();
    return false;
  }
  return true;
}

// The shared image is released while the connection is still open. windowAlive_ stops a second
// destroy of a window the host has already destroyed. The XSync before Detach makes errors from
// these frees still count against this connection rather than reach the earlier handler.
void X11Window::Close() {
  if (!display_) return;
  ReleaseSharedImage();
  if (gc_) XFreeGC(display_, static_cast<GC>(gc_));
  gc_ = nullptr;
  for (unsigned long& cursor : cursors_) {
    if (cursor) XFreeCursor(display_, cursor);
    cursor = 0;
  }
  if (blankCursor_) XFreeCursor(display_, blankCursor_);
  blankCursor_ = 0;
  if (window_ && windowAlive_) XDestroyWindow(display_, window_);
  if (colormap_) XFreeColormap(display_, colormap_);
  XSync(display_, False);
  ErrorTrap::Instance().Detach(display_);
  XCloseDisplay(display_);
  display_ = nullptr;
  // All ids are reset so IsOpen and the guards in the other methods see a closed window, and a
  // later Open starts clean.
  window_ = parent_ = colormap_ = 0;
  visual_ = nullptr;
  windowAlive_ = false;
}

// The socket of this connection, or -1 while closed; it becomes readable when events are waiting
// to be handled by ProcessEvents.
int X11Window::ConnectionFd() const {
  return display_ ? ConnectionNumber(display_) : -1;
}

void X11Window::Resize(int width, int height) {
  if (!display_ || !windowAlive_ || width <= 0 || height <= 0) return;
  XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // XFlush sends the request without waiting for the server to finish it.
  XFlush(display_);
}

// Every failure path clears shmAvailable_, so Present stops retrying and uses PutImage for the
// rest of this connection.
bool X11Window::CreateSharedImage(int width, int height) {
  ReleaseSharedImage();
  if (!shmAvailable_) return false;
  auto* shared = new SharedImage;
  shared->image =
      XShmCreateImage(display_, static_cast<Visual*>(visual_), 24, ZPixmap, nullptr, &shared->info,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!shared->image) {
    delete shared;
    shmAvailable_ = false;
    return false;
  }
  // The size comes from the server's bytes_per_line, which can exceed width × 4; for example, 100
  // rows of 400 bytes need 40000 bytes.
  const size_t bytes = static_cast<size_t>(shared->image->bytes_per_line) * height;
  // Mode 0600 limits the segment to this user.
  shared->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* memory = shared->info.shmid >= 0 ? shmat(shared->info.shmid, nullptr, 0) : nullptr;
  // shmat signals failure with (void*)-1, not null.
  if (memory == reinterpret_cast<void*>(-1)) memory = nullptr;
  bool attached = false;
  if (memory) {
    shared->info.shmaddr = shared->image->data = static_cast<char*>(memory);
    shared->info.readOnly = False;
    // XShmAttach only queues the request; the sync and Take tell whether the server could actually
    // map the segment.
    attached = XShmAttach(display_, &shared->info) && (XSync(display_, False), true) &&
               ErrorTrap::Instance().Take(display_) == 0;
  }
  // Marked for removal at once: the segment goes when both sides have detached.
  if (shared->info.shmid >= 0) shmctl(shared->info.shmid, IPC_RMID, nullptr);
  if (!attached) {
    // A server on another machine cannot share our memory: fall back to XPutImage.
    if (memory) shmdt(memory);
    // The data pointer is cleared before XDestroyImage, which would otherwise free the segment's
    // memory as if it were ordinary heap memory.
    shared->image->data = nullptr;
    XDestroyImage(shared->image);
    delete shared;
    shmAvailable_ = false;
    return false;
  }
  shmImage_ = shared;
  return true;
}

// Detach and sync first, so the server has dropped the segment before this process unmaps it with
// shmdt.
void X11Window::ReleaseSharedImage() {
  if (!shmImage_) return;
  XShmDetach(display_, &shmImage_->info);
  XSync(display_, False);
  shmdt(shmImage_->info.shmaddr);
  shmImage_->image->data = nullptr;
  XDestroyImage(shmImage_->image);
  delete shmImage_;
  shmImage_ = nullptr;
}

void X11Window::Present(const uint8_t* pixels, int bufferWidth, int bufferHeight, int x, int y,
                        int w, int h) {
  if (!display_ || !windowAlive_ || !pixels) return;
  // The rectangle is cut to the buffer. With a 650-pixel-wide buffer, x = 640 and w = 20 give w =
  // 10; an empty result draws nothing.
  x = std::clamp(x, 0, bufferWidth);
  y = std::clamp(y, 0, bufferHeight);
  w = std::min(w, bufferWidth - x);
  h = std::min(h, bufferHeight - y);
  if (w <= 0 || h <= 0) return;
  // The segment is rebuilt whenever the buffer size changes, such as after a resize. If the
  // rebuild fails, shmImage_ stays null and the call falls through to PutImage.
  if (shmAvailable_ && (!shmImage_ || shmImage_->image->width != bufferWidth ||
                        shmImage_->image->height != bufferHeight)) {
    CreateSharedImage(bufferWidth, bufferHeight);
  }
  if (!shmImage_) {
    PutImage(pixels, bufferWidth, bufferHeight, x, y, w, h);
    return;
  }
  XImage* image = shmImage_->image;
  // Source rows are packed at bufferWidth × 4 bytes, while destination rows use the image's own
  // bytes_per_line.
  const size_t rowBytes = static_cast<size_t>(bufferWidth) * 4;
  // Only the rows and columns of the rectangle are copied into the segment; the rest keeps earlier
  // frames, which the server does not read here.
  for (int row = y; row < y + h; ++row) {
    std::memcpy(image->data + static_cast<size_t>(row) * image->bytes_per_line + x * 4,
                pixels + row * rowBytes + x * 4, static_cast<size_t>(w) * 4);
  }
  // False asks for no completion event; the XSync below waits for completion instead.
  XShmPutImage(display_, window_, static_cast<GC>(gc_), image, x, y, x, y, static_cast<unsigned>(w),
               static_cast<unsigned>(h), False);
  // The server reads the segment asynchronously; the next frame must not overwrite it first.
  XSync(display_, False);
}

void X11Window::PutImage(const uint8_t* pixels, int bufferWidth, int bufferHeight, int x, int y,
                         int w, int h) {
  // Describes the caller's buffer to Xlib in place, without a copy of its own. LSBFirst with these
  // masks reads each pixel's four bytes in memory as blue, green, red and an unused byte.
  XImage image{};
  image.width = bufferWidth;
  image.height = bufferHeight;
  image.format = ZPixmap;
  image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = 24;
  image.bytes_per_line = bufferWidth * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xff0000;
  image.green_mask = 0xff00;
  image.blue_mask = 0xff;
  // XInitImage rejects inconsistent fields and fills the image's function pointers; on failure
  // nothing is shown.
  if (!XInitImage(&image)) return;
  XPutImage(display_, window_, static_cast<GC>(gc_), &image, x, y, x, y, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  XFlush(display_);
}

void X11Window::Sync() {
  if (display_) XSync(display_, False);
}

// XPending flushes output and reads what has arrived, so the loop drains the queue. display_ is
// checked again on each pass because the handler may call Close.
void X11Window::ProcessEvents(const std::function<void(const _XEvent&)>& handler) {
  if (!display_) return;
  while (display_ && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // PropertyNotify comes from the root window and is handled before the window filter. Only
    // RESOURCE_MANAGER triggers a reload; other property changes are dropped.
    if (event.type == PropertyNotify) {
      if (event.xproperty.atom == resourceManagerAtom_) ReadResources();
      continue;
    }
    // Events for any other window are dropped without reaching the handler.
    if (event.xany.window != window_) continue;
    if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
      windowAlive_ = false;  // the host destroyed its window, and ours with it
      continue;
    }
    handler(event);
  }
}

// A copy is retargeted at the host's window with subwindow cleared. Propagate is True so the event
// can travel up from there, and the mask matches the event type.
void X11Window::ForwardToParent(const _XEvent& keyEvent) {
  if (!display_ || !parent_) return;
  XEvent forwarded = keyEvent;
  forwarded.xkey.window = parent_;
  forwarded.xkey.subwindow = None;
  XSendEvent(display_, parent_, True, keyEvent.type == KeyPress ? KeyPressMask : KeyReleaseMask,
             &forwarded);
  XFlush(display_);
}

void X11Window::ShowCursor(int shape) {
  if (!display_ || !windowAlive_) return;
  // An out-of-range shape shows the arrow. Each font cursor is created on first use and kept until
  // Close frees it.
  if (shape < 0 || shape >= 14) shape = 0;
  if (!cursors_[shape]) cursors_[shape] = XCreateFontCursor(display_, kFontCursors[shape]);
  XDefineCursor(display_, window_, cursors_[shape]);
  XFlush(display_);
}

void X11Window::HideCursor() {
  if (!display_ || !windowAlive_) return;
  // A 1×1 bitmap whose only bit is zero serves as both source and mask, so the cursor shows no
  // pixel. It is built once and reused.
  if (!blankCursor_) {
    const char empty[1] = {0};
    Pixmap pixmap = XCreateBitmapFromData(display_, window_, empty, 1, 1);
    XColor black{};
    blankCursor_ = XCreatePixmapCursor(display_, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display_, pixmap);
  }
  XDefineCursor(display_, window_, blankCursor_);
  XFlush(display_);
}

void X11Window::WarpPointer(int x, int y) {
  if (!display_ || !windowAlive_) return;
  // A None source window moves the pointer unconditionally, to coordinates relative to this
  // window's origin.
  XWarpPointer(display_, None, window_, 0, 0, 0, 0, x, y);
  XFlush(display_);
}

void X11Window::TakeFocus(unsigned long time) {
  if (!display_ || !windowAlive_) return;
  // RevertToParent returns focus to the parent if this window becomes unviewable. The server
  // ignores the request when time is earlier than the last focus change.
  XSetInputFocus(display_, window_, RevertToParent, time);
}

void X11Window::ReadResources() {
  // The root window's RESOURCE_MANAGER property, read afresh: Xlib's copy is the one it
  // found when the connection opened.
  std::string resources;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  // The length is given in 32-bit units, so up to 4 MiB of text is read. A missing property leaves
  // data null and resources empty, which leads to the defaults below.
  if (XGetWindowProperty(display_, DefaultRootWindow(display_), resourceManagerAtom_, 0, 1 << 20,
                         False, XA_STRING, &type, &format, &items, &remaining, &data) == Success &&
      data) {
    // For 8-bit data, items is the number of characters.
    resources.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data) XFree(data);
  // The defaults are reset before each reload, so a resource removed from the database falls back
  // to its default.
  dpiFactor_ = 1;
  std::string value;
  if (ResourceValue(resources, "Xft.dpi", "Xft.Dpi", value)) {
    const double dpi = std::atof(value.c_str());
    // For example, Xft.dpi 144 gives 1.5, which lround makes 2; 120 gives 1.25, so 1; 72 gives
    // 0.75, which rounds to 1 and stays 1.
    if (dpi > 0.0) dpiFactor_ = std::max(1L, std::lround(dpi / 96.0));
  }
  multiClickTime_ = 400;
  if (ResourceValue(resources, "multiClickTime", "MultiClickTime", value)) {
    const long ms = std::atol(value.c_str());
    // A zero, negative or unparsable value keeps 400.
    if (ms > 0) multiClickTime_ = static_cast<unsigned long>(ms);
  }
}

}  // namespace fw::gui
