/*
 * Hosts the editor in a Win32 child window, drawing through GraphicsCairo and copying the pixel
 * buffer to the window on WM_PAINT. The window class and any fonts registered for text fields are
 * shared by every window in the process: the first OpenWindow registers the class, and the last
 * CloseWindow removes it together with the fonts. Frames come either from a thread that waits for
 * the vertical blank and posts kSyncMessage, on Windows 8 or later, or from a timer. Each
 * FrameTick settles the text field, follows DPI changes and turns dirty rects into invalidations.
 * Mouse, wheel, key and drop messages are turned into logical coordinates by dividing by
 * BackingScale. The native text field and popup menu only record a state or a choice, which
 * FrameTick or the caller then acts on.
 */
#include "graphics/platform/win32/graphics_win.h"

#include <shellapi.h>
#include <versionhelpers.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/graphics_editor_delegate.h"
#include "framework/wide_text_win32.h"
#include "graphics/font_info.h"

namespace fw::gui {
namespace {

constexpr wchar_t kWindowClass[] = L"BrackwaterWndClass";
// Id of the fallback frame timer; WM_TIMER messages with any other id are passed over.
constexpr UINT_PTR kFrameTimerId = 2;
// Posted by SyncThread, with the thread's running counter in wParam.
constexpr UINT kSyncMessage = WM_USER + 1;
constexpr int kEditControlId = 99;
// Mouse messages synthesised from pen or touch input carry this in their extra info.
constexpr LPARAM kPenSignatureMask = 0xFFFFFF00;
constexpr LPARAM kPenSignature = 0xFF515700;

// The display-kernel calls behind the vertical blank, looked up at run time; the records
// are the few fields these three calls take.
using KmtHandle = UINT;
// These records are passed by pointer to functions found in gdi32 at run time, so their field
// order and types must stay as they are.
struct KmtOpenAdapterFromHdc {
  HDC hdc;
  KmtHandle adapter;
  LUID adapterLuid;
  UINT sourceId;
};
struct KmtCloseAdapter {
  KmtHandle adapter;
};
struct KmtWaitForVerticalBlank {
  KmtHandle adapter;
  KmtHandle device;
  UINT sourceId;
};
using KmtOpenAdapterFn = LONG(APIENTRY*)(KmtOpenAdapterFromHdc*);
using KmtCloseAdapterFn = LONG(APIENTRY*)(const KmtCloseAdapter*);
using KmtWaitFn = LONG(APIENTRY*)(const KmtWaitForVerticalBlank*);
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// Open editor windows of the process; the window class lives while there are any.
int openWindows = 0;

// Fonts registered from the module for native text fields, by font id, until the last
// editor window closes.
struct PlatformFont {
  // Handle from AddFontMemResourceEx, released with RemoveFontMemResourceEx when the last window
  // closes.
  HANDLE registration;
  // Family name parsed from the font file, passed to CreateFontW for the text field.
  std::wstring family;
};
// Guards platformFonts, which the text fields of every window share.
std::mutex fontLock;
std::map<std::string, PlatformFont> platformFonts;

// Handle of the module that contains this code rather than the host's executable, found from this
// function's address. The reference count is left unchanged, so nothing needs freeing.
HINSTANCE ModuleInstance() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
  return module;
}

// The system cursors' resource ids carry no text, so one table serves both character sets.
LPCWSTR CursorResource(int shape) {
  static const LPSTR kCursors[] = {
      IDC_ARROW,  IDC_IBEAM,  IDC_WAIT,    IDC_CROSS, IDC_UPARROW, IDC_SIZENWSE,    IDC_SIZENESW,
      IDC_SIZEWE, IDC_SIZENS, IDC_SIZEALL, IDC_NO,    IDC_HAND,    IDC_APPSTARTING, IDC_HELP};
  // Shapes outside 0–13 fall back to the arrow at index 0; shape 11, for example, gives IDC_HAND.
  return reinterpret_cast<LPCWSTR>(kCursors[shape >= 0 && shape < 14 ? shape : 0]);
}

bool IsPenOrTouch() {
  // Only the top 24 bits of the extra info are compared.
  return (GetMessageExtraInfo() & kPenSignatureMask) == kPenSignature;
}

bool IsMdiOrTopLevel(HWND hwnd) {
  // A window without WS_CHILD, or an MDI child, is where ResizePlatformWindow stops growing
  // ancestors.
  return !(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) ||
         (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD);
}

SIZE WindowSize(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// The button a press or release message is about, whatever the key flags say of it.
MouseMods WithButton(MouseMods mods, bool left, bool right) {
  mods.left = left;
  mods.right = right;
  return mods;
}

// Changes the window's outer size by the deltas, keeping its place and z-order.
void GrowWindow(HWND hwnd, int dw, int dh) {
  const SIZE size = WindowSize(hwnd);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx + dw, size.cy + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Builds a native menu with a contiguous block of ids per (sub)menu; ids map back to the
// menu and the item's index.
struct NativeMenu {
  struct Entry {
    PopupMenu* menu;
    int index;
  };
  std::vector<Entry> entries;  // id - 1 → item

  HMENU Build(PopupMenu& menu) {
    HMENU native = CreatePopupMenu();
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen. This menu's whole
    // block is reserved before any submenu recurses, so submenu blocks come after it: three items
    // whose second opens two more give ids 1–3 here and 4–5 in the submenu. An item that opens a
    // submenu holds an id that is never returned.
    const UINT first = static_cast<UINT>(entries.size()) + 1;
    for (int i = 0; i < menu.ItemCount(); ++i)
      entries.push_back({&menu, i});
    for (int i = 0; i < menu.ItemCount(); ++i) {
      const PopupMenu::Item& item = menu.GetItem(i);
      std::string text;
      for (char c : item.text) {
        text += c;
        if (c == '&') text += '&';  // a lone & would underline the next letter
      }
      UINT flags = MF_STRING;
      if (item.flags & 1) flags |= MF_GRAYED;
      if (item.flags & 2) flags |= MF_DISABLED;
      if (item.flags & PopupMenu::kTicked) flags |= MF_CHECKED;
      const std::wstring wide = WideFromUtf8(text);
      if (item.subMenu) {
        // A popup handle added with MF_POPUP becomes part of this menu and is destroyed with it by
        // DestroyMenu.
        AppendMenuW(native, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(Build(*item.subMenu)),
                    wide.c_str());
      } else {
        AppendMenuW(native, flags, first + static_cast<UINT>(i), wide.c_str());
      }
    }
    return native;
  }
};

}  // namespace

GraphicsWin::GraphicsWin(GraphicsEditorDelegate* delegate, int width, int height, int fps,
                         float drawScale)
    : GraphicsCairo(delegate, width, height, fps, drawScale), syncMode_(IsWindows8OrGreater()) {}

GraphicsWin::~GraphicsWin() {
  CloseWindow();
}

UINT GraphicsWin::FrameIntervalMs(int fps) {
  // Intervals under 20 ms, and a frame rate of zero or below, become 15 ms: 60 fps gives 1000/60 =
  // 16, which becomes 15, while 30 fps keeps 33.
  const UINT interval = fps > 0 ? static_cast<UINT>(1000 / fps) : 15;
  return interval < 20 ? 15 : interval;
}

int GraphicsWin::DpiFactor(UINT dpi) {
  if (dpi == 0) return 1;
  // Rounds to whole multiples of 96 dpi and never goes below 1: 144 dpi gives 1.5, which rounds to
  // 2, and 120 dpi gives 1.25, which rounds to 1.
  return std::max(1L, std::lround(dpi / 96.0));
}

int GraphicsWin::WindowDpiFactor() const {
  // GetDpiForWindow is looked up once at run time; if user32 lacks it, or no window exists yet,
  // the factor is 1.
  static const auto getDpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  // Before this object's own window exists, the parent's DPI is used.
  HWND hwnd = window_ ? window_ : parentWindow_;
  return getDpi && hwnd ? DpiFactor(getDpi(hwnd)) : 1;
}

void* GraphicsWin::OpenWindow(void* parent) {
  HWND parentWindow = static_cast<HWND>(parent);
  if (!parentWindow || !IsWindow(parentWindow)) return nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  // On reopen, the old window's rectangle is converted to the parent's client coordinates, so the
  // new window is created at the same place and size.
  if (window_) {
    // Reopening keeps the size and the place the window has now.
    RECT r{};
    GetWindowRect(window_, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(window_), reinterpret_cast<POINT*>(&r), 2);
    x = r.left;
    y = r.top;
    w = r.right - r.left;
    h = r.bottom - r.top;
    // Closing the only open window here unregisters the class and releases the fonts; the class is
    // registered again below.
    CloseWindow();
  }
  parentWindow_ = parentWindow;
  const int k = WindowDpiFactor();
  // A fresh window gets the editor's size in pixels: 400 wide at draw scale 1.5 is 600, and a DPI
  // factor of 2 makes it 1200.
  if (w == 0 || h == 0) {
    w = k * static_cast<int>(Width() * DrawScale());
    h = k * static_cast<int>(Height() * DrawScale());
  }
  HINSTANCE instance = ModuleInstance();
  // The class is registered only when the count goes from 0 to 1, and is unregistered again if
  // creation then fails.
  if (openWindows++ == 0) {
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, CursorResource(0));
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
  }
  // Set before CreateWindowExW, because WM_CREATE arrives during that call and already starts the
  // frames.
  windowDpiFactor_ = k;
  window_ = CreateWindowExW(0, kWindowClass, L"Brackwater",
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, w, h,
                            parentWindow_, nullptr, instance, this);
  if (!window_) {
    if (--openWindows == 0) UnregisterClassW(kWindowClass, instance);
    return nullptr;
  }
  DragAcceptFiles(window_, TRUE);
  RunOpenSequence();
  return window_;
}

void GraphicsWin::CloseWindow() {
  if (!window_) return;
  // Frames stop first, so no timer or sync message reaches a window that is being destroyed.
  StopFrames();
  DestroyTextField();
  RemoveAllControls();
  // Undoes a hidden cursor, so the display counter that ShowCursor keeps stays balanced.
  if (cursorHidden_) ShowCursor(TRUE);
  cursorHidden_ = cursorLocked_ = false;
  HWND window = std::exchange(window_, nullptr);
  // Clearing the user data before DestroyWindow sends the destruction messages to DefWindowProc
  // rather than to this object.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
  // The last window of the process takes the class and every registered field font with it.
  if (--openWindows == 0) {
    UnregisterClassW(kWindowClass, ModuleInstance());
    std::lock_guard guard(fontLock);
    for (auto& [id, font] : platformFonts)
      RemoveFontMemResourceEx(font.registration);
    platformFonts.clear();
  }
}

void GraphicsWin::PointerPosition(float& x, float& y) const {
  POINT p{};
  GetCursorPos(&p);
  if (window_) ScreenToClient(window_, &p);
  const float s = BackingScale();
  // Client pixels become logical units: 300 at a backing scale of 2 gives 150.
  x = p.x / s;
  y = p.y / s;
}

// ---- Frames ----

void GraphicsWin::StartFrames() {
  if (syncMode_) {
    // The state is shared with the thread so that it stays alive if the thread is detached. The
    // event is manual-reset, so once set it stays signalled.
    sync_ = std::make_shared<SyncState>();
    sync_->ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    syncThread_ = std::thread(SyncThread, window_, sync_);
    return;
  }
  // timerRunning_ records whether SetTimer succeeded, so StopFrames kills only a timer that
  // exists.
  timerRunning_ = SetTimer(window_, kFrameTimerId, FrameIntervalMs(FPS()), nullptr) != 0;
}

void GraphicsWin::StopFrames() {
  if (syncThread_.joinable()) {
    // The thread checks this flag once on each pass of its loop.
    sync_->stop = true;
    // The thread wakes at least every vertical blank or 16 ms; one that hangs in the
    // display driver is left behind rather than hanging the host.
    if (WaitForSingleObject(sync_->ended, 10000) == WAIT_OBJECT_0) {
      syncThread_.join();
    } else {
      // A detached thread keeps its shared state alive through its own copy of the shared_ptr.
      syncThread_.detach();
    }
  }
  if (timerRunning_) KillTimer(window_, kFrameTimerId);
  timerRunning_ = false;
}

void GraphicsWin::SyncThread(HWND window, std::shared_ptr<SyncState> sync) {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  const HDC dc = GetDC(window);
  // The display-kernel calls are looked up in gdi32 at run time; if any of them is missing, each
  // pass of the loop just sleeps 16 ms.
  HMODULE gdi = LoadLibraryW(L"gdi32.dll");
  auto open = reinterpret_cast<KmtOpenAdapterFn>(
      reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTOpenAdapterFromHdc")));
  auto close = reinterpret_cast<KmtCloseAdapterFn>(
      reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTCloseAdapter")));
  auto wait = reinterpret_cast<KmtWaitFn>(
      reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTWaitForVerticalBlankEvent")));
  KmtOpenAdapterFromHdc adapter{};
  bool adapterOpen = false;
  ULONGLONG lastFailure = 0;
  while (!sync->stop) {
    if (!open || !close || !wait) {
      Sleep(16);
    } else if (!adapterOpen) {
      // After a failed open, reopening is tried at most once a second, and each pass in between
      // sleeps 16 ms.
      if (lastFailure != 0 && GetTickCount64() - lastFailure < 1000) {
        Sleep(16);
      } else {
        adapter = {};
        adapter.hdc = dc;
        adapterOpen = open(&adapter) == 0;
        if (!adapterOpen) {
          lastFailure = GetTickCount64();
          Sleep(16);
        }
      }
    }
    if (adapterOpen) {
      KmtWaitForVerticalBlank blank{adapter.adapter, 0, adapter.sourceId};
      // A failed wait closes the adapter, so the next pass opens it again.
      if (wait(&blank) != 0) {
        KmtCloseAdapter closing{adapter.adapter};
        close(&closing);
        adapterOpen = false;
        Sleep(16);
      }
    }
    // Every pass posts, whether it waited for a blank or slept, and the counter rises each time;
    // FrameTick uses it to drop stale posts.
    PostMessageW(window, kSyncMessage, ++sync->counter, 0);
  }
  // On stop, the adapter, library and DC are released on this thread, and ended is set last so
  // that StopFrames can join.
  if (adapterOpen) {
    KmtCloseAdapter closing{adapter.adapter};
    close(&closing);
  }
  if (gdi) FreeLibrary(gdi);
  ReleaseDC(window, dc);
  SetEvent(sync->ended);
  CloseHandle(sync->ended);
}

void GraphicsWin::FrameTick(bool fromSync, uint32_t counter) {
  if (fromSync) {
    // After a paint that lasted one or more blanks, sync ticks are ignored until the thread's
    // counter reaches syncSkipUntil_.
    if (syncSkipUntil_ != 0 && sync_->counter < syncSkipUntil_) return;
    syncSkipUntil_ = 0;
    // If posts 41 and 42 are both queued, post 41 sees counter 42 and returns, so only post 42
    // draws.
    if (counter != sync_->counter) return;  // stale: a newer blank is already queued
  }
  // A pending text-field outcome is settled on a tick of its own, with no drawing; EditProc and
  // the mouse handlers only set editState_.
  if (editWindow_ && editState_ != kIdle) {
    if (editState_ == kCancel) {
      DestroyTextField();
      CancelTextEntry();
    } else if (editState_ == kCommit) {
      wchar_t text[257] = {};
      // The text is read before DestroyTextField destroys the field, and at most 256 characters
      // are taken.
      const int length = GetWindowTextW(editWindow_, text, 257);
      DestroyTextField();
      ApplyTextEntryResult(Utf8FromWide({text, static_cast<size_t>(length)}));
    }
    editState_ = kIdle;
    return;
  }
  // DPI changes are applied only while no window has the mouse captured, so a drag keeps one scale
  // throughout.
  if (!GetCapture()) {
    const int k = WindowDpiFactor();
    if (k != static_cast<int>(ScreenScale())) {
      windowDpiFactor_ = k;
      ApplyScreenScale(static_cast<float>(k));
    }
  }
  RectList rects;
  // When nothing is dirty there is no invalidation and no paint this tick.
  if (!CollectDirtyRects(rects)) return;
  MarkAllClean();
  const uint32_t counterBefore = sync_->counter;
  const float s = BackingScale();
  // Logical dirty rects are widened to whole pixels, with floor for the near edges and ceil for
  // the far ones: left 10.3 and right 20.1 at scale 1.5 give pixels 15 to 31.
  for (int i = 0; i < rects.Size(); ++i) {
    const Rect& r = rects.Get(i);
    RECT pixels{static_cast<LONG>(std::floor(r.left * s)), static_cast<LONG>(std::floor(r.top * s)),
                static_cast<LONG>(std::ceil(r.right * s)),
                static_cast<LONG>(std::ceil(r.bottom * s))};
    InvalidateRect(window_, &pixels, FALSE);
  }
  if (editWindow_) {
    // The field paints itself; keep the editor from painting over it.
    RECT field{};
    GetWindowRect(editWindow_, &field);
    MapWindowPoints(HWND_DESKTOP, window_, reinterpret_cast<POINT*>(&field), 2);
    ValidateRect(window_, &field);
    // UpdateWindow paints at once rather than waiting for WM_PAINT to come through the queue.
    UpdateWindow(window_);
    editState_ = kRepainted;
  } else {
    UpdateWindow(window_);
  }
  // If blanks passed while painting, e.g. the counter was 100 before and 102 after, ticks are
  // skipped until the counter reaches 103.
  if (syncMode_ && sync_->counter != counterBefore) syncSkipUntil_ = sync_->counter + 1;
}

void GraphicsWin::OnPaint() {
  // The update region, read before BeginPaint validates it.
  RectList rects;
  const float s = BackingScale();
  auto addPixels = [&](const RECT& r) {
    // Pixels become logical units rounded outward, so partly covered pixels are repainted too.
    rects.Add({std::floor(r.left / s), std::floor(r.top / s), std::ceil(r.right / s),
               std::ceil(r.bottom / s)});
  };
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetUpdateRgn(window_, region, FALSE);
  alignas(RGNDATA) unsigned char buffer[1024];
  const DWORD needed = GetRegionData(region, 0, nullptr);
  // A complex region is split into its rectangles when its data fits the 1024-byte buffer;
  // otherwise, and for a simple region, the bounding box is used. An empty region or an error adds
  // nothing.
  if (kind == COMPLEXREGION && needed <= sizeof buffer &&
      GetRegionData(region, sizeof buffer, reinterpret_cast<RGNDATA*>(buffer))) {
    const auto* data = reinterpret_cast<const RGNDATA*>(buffer);
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
      addPixels(r[i]);
  } else if (kind != NULLREGION && kind != ERROR) {
    RECT box{};
    GetRgnBox(region, &box);
    addPixels(box);
  }
  DeleteObject(region);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  // Paint draws the collected rects into the pixel buffer before StretchDIBits copies it to the
  // window.
  Paint(rects);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = PixelBufferWidth();
  info.bmiHeader.biHeight = -PixelBufferHeight();  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // The copy covers the editor's size in pixels, truncated after each multiplication: 400 × 1.5 =
  // 600, and with screen scale 2 that becomes 1200.
  const int w = static_cast<int>(static_cast<int>(Width() * DrawScale()) * ScreenScale());
  const int h = static_cast<int>(static_cast<int>(Height() * DrawScale()) * ScreenScale());
  StretchDIBits(dc, 0, 0, w, h, 0, 0, w, h, PixelData(), &info, DIB_RGB_COLORS, SRCCOPY);
  EndPaint(window_, &ps);
  // The whole client area is marked valid, which also covers anything invalidated after the region
  // was read.
  ValidateRect(window_, nullptr);
}

// ---- Messages ----

LRESULT CALLBACK GraphicsWin::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // WM_CREATE carries the object passed to CreateWindowExW; it is attached to the window and
    // frames start before CreateWindowExW returns.
    auto* self =
        static_cast<GraphicsWin*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = hwnd;
    self->StartFrames();
    SetFocus(hwnd);
    return 0;
  }
  auto* self = reinterpret_cast<GraphicsWin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before WM_CREATE, after CloseWindow clears the user data, or for a window
  // this object no longer owns go to the default handler.
  if (!self || self->window_ != hwnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return self->HandleMessage(msg, wParam, lParam);
}

LRESULT GraphicsWin::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSEHOVER ||
      msg == WM_MOUSELEAVE) {
    // Each mouse message updates whether input comes from pen or touch, and such input never keeps
    // the cursor locked.
    tabletInput_ = IsPenOrTouch();
    if (tabletInput_) cursorLocked_ = false;
  }
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // Swallowed, so the default handler does not erase the background before the copy.
    case WM_ERASEBKGND:
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CLOSE:
      CloseWindow();
      return 0;
    case WM_SETCURSOR:
      // Only the client area gets the editor's cursor; borders and other hit areas keep the
      // system's cursor.
      if (LOWORD(lParam) == HTCLIENT) {
        ApplyCursor(CursorShape());
        return TRUE;
      }
      break;
    case WM_GETDLGCODE:
      // Asks for every key, so a host dialog does not take Tab, the arrows or Enter for itself.
      return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (OnKey(msg, wParam, lParam)) return 0;
      // Keys the editor does not use go to the host's top-level window.
      SendMessageW(GetAncestor(window_, GA_ROOT), msg, wParam, lParam);
      break;
    case WM_TIMER:
      if (wParam == kFrameTimerId) FrameTick(false, 0);
      return 0;
    case kSyncMessage:
      FrameTick(true, static_cast<uint32_t>(wParam));
      return 0;
    // Colours the native text field from its style; the brush returned paints its background and
    // is kept until DestroyTextField deletes it.
    case WM_CTLCOLOREDIT:
      if (editWindow_ && reinterpret_cast<HWND>(lParam) == editWindow_) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        const Color& text = editStyle_.entryText;
        const Color& back = editStyle_.entryBackground;
        SetTextColor(dc, RGB(text.R, text.G, text.B));
        SetBkColor(dc, RGB(back.R, back.G, back.B));
        SetBkMode(dc, OPAQUE);
        return reinterpret_cast<LRESULT>(editBrush_);
      }
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      OnMouseMessage(msg, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL:
      OnWheel(wParam, lParam);
      return 0;
    case WM_MOUSELEAVE:
      PointerLeft();
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, msg, wParam, lParam);
}

MouseMods GraphicsWin::Mods(WPARAM wParam) const {
  MouseMods mods;
  mods.left = (wParam & MK_LBUTTON) != 0;
  mods.right = (wParam & MK_RBUTTON) != 0;
  mods.shift = (wParam & MK_SHIFT) != 0;
  mods.ctrl = (wParam & MK_CONTROL) != 0;
  // The key flags in wParam carry no Alt, so Alt's state is read from the keyboard.
  mods.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  return mods;
}

void GraphicsWin::OnMouseMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const float s = BackingScale();
  const float x = GET_X_LPARAM(lParam) / s, y = GET_Y_LPARAM(lParam) / s;
  const MouseMods mods = Mods(wParam);
  switch (msg) {
    case WM_MOUSEMOVE: {
      // Moves from pen or touch are ignored here, and their synthesised presses are ignored below
      // as well.
      if (tabletInput_) return;
      // A held left or right button, with the capture on this window, makes a drag; each move
      // reports the change since the last position.
      if ((wParam & (MK_LBUTTON | MK_RBUTTON)) && GetCapture() == window_) {
        if (EditingControl()) return;
        const float dX = x - lastMouseX_, dY = y - lastMouseY_;
        lastMouseX_ = x;
        lastMouseY_ = y;
        if (dX != 0.0f || dY != 0.0f) {
          PointerEvent drag{x, y, dX, dY, mods};
          PointerDrag({&drag, 1});
        }
        if (cursorLocked_) {
          // Back where the drag began, so deltas keep coming however far the hand moves.
          POINT p{static_cast<LONG>(std::lround(hiddenX_ * s)),
                  static_cast<LONG>(std::lround(hiddenY_ * s))};
          ClientToScreen(window_, &p);
          SetCursorPos(p.x, p.y);
          // The remembered point becomes the last position, so any move caused by the warp itself
          // gives no delta.
          lastMouseX_ = hiddenX_;
          lastMouseY_ = hiddenY_;
        }
        return;
      }
      lastMouseX_ = x;
      lastMouseY_ = y;
      // Leave tracking is asked for only when PointerHover returns true, which then brings
      // WM_MOUSELEAVE through to PointerLeft.
      if (PointerHover(x, y, mods)) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
        TrackMouseEvent(&track);
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      if (tabletInput_) return;
      // A click anywhere in the editor commits a value being typed.
      if (editWindow_) {
        editState_ = kCommit;
        return;
      }
      lastMouseX_ = x;
      lastMouseY_ = y;
      SetFocus(window_);
      // The capture keeps moves and the release coming while the button is held outside the
      // window.
      SetCapture(window_);
      PointerEvent down{x, y, 0.0f, 0.0f,
                        WithButton(mods, msg == WM_LBUTTONDOWN, msg == WM_RBUTTONDOWN)};
      PointerDown({&down, 1});
      return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // Releases are passed on even for pen or touch input.
      ReleaseCapture();
      lastMouseX_ = x;
      lastMouseY_ = y;
      PointerEvent up{x, y, 0.0f, 0.0f, WithButton(mods, msg == WM_LBUTTONUP, msg == WM_RBUTTONUP)};
      PointerUp({&up, 1});
      return;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
      if (tabletInput_) return;
      const MouseMods clickMods =
          WithButton(mods, msg == WM_LBUTTONDBLCLK, msg == WM_RBUTTONDBLCLK);
      // The capture is taken only when the double click was handled.
      if (PointerDoubleClick(x, y, clickMods)) SetCapture(window_);
      return;
    }
    default:
      return;
  }
}

void GraphicsWin::OnWheel(WPARAM wParam, LPARAM lParam) {
  // Turning the wheel while a value is being typed cancels the entry.
  if (editWindow_) {
    editState_ = kCancel;
    return;
  }
  RECT screen{};
  GetWindowRect(window_, &screen);
  const float s = BackingScale();
  // The wheel message's coordinates are in screen pixels, so the window's screen origin is
  // subtracted before scaling.
  const float x = (GET_X_LPARAM(lParam) - screen.left) / s;
  const float y = (GET_Y_LPARAM(lParam) - screen.top) / s;
  // Whole notches: a high-resolution step under 120 gives 0.
  const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  // A delta of 240 gives 2 notches, and -120 gives -1.
  Wheel(x, y, Mods(GET_KEYSTATE_WPARAM(wParam)), static_cast<float>(notches));
}

bool GraphicsWin::OnKey(UINT msg, WPARAM wParam, LPARAM lParam) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  wchar_t chars[4] = {};
  const UINT scanCode = (static_cast<UINT>(lParam) >> 16) & 0xFF;
  // The key and the current keyboard state are translated to at most four UTF-16 units.
  int count = ToUnicode(static_cast<UINT>(wParam), scanCode, state, chars, 4, 0);
  if (count < 0) count = 0;     // a dead key waits for the next one
  if (count > 1) return false;  // several characters: the host's to handle
  KeyPress key;
  key.virtualKey = static_cast<int32_t>(wParam);
  if (count == 1) {
    const std::string utf8 = Utf8FromWide({chars, 1});
    // The copy never touches the last byte of key.utf8 and cuts longer sequences short.
    std::copy_n(utf8.begin(), std::min<size_t>(utf8.size(), sizeof key.utf8 - 1), key.utf8);
  }
  key.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  key.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  key.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  float x = 0, y = 0;
  PointerPosition(x, y);
  // The pointer's position goes with the key, and a false result sends the key on to the host.
  return msg == WM_KEYDOWN ? OnKeyDown(x, y, key) : OnKeyUp(x, y, key);
}

void GraphicsWin::OnDropFiles(HDROP drop) {
  // An index of 0xFFFFFFFF asks for the number of dropped files.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> paths;
  for (UINT i = 0; i < count; ++i) {
    wchar_t path[1025] = {};
    // Each path is read into 1025 wide characters, and its UTF-8 form is cut at 1024 bytes.
    const UINT length = DragQueryFileW(drop, i, path, 1025);
    std::string utf8 = Utf8FromWide({path, std::min<size_t>(length, 1024)});
    if (utf8.size() > 1024) utf8.resize(1024);
    paths.push_back(std::move(utf8));
  }
  POINT point{};
  DragQueryPoint(drop, &point);
  // The drop point is read before DragFinish releases the handle.
  DragFinish(drop);
  const float s = BackingScale();
  // One file goes to FileDropped and several go to FilesDropped; with no files, neither is called.
  if (paths.size() == 1) {
    FileDropped(paths.front(), point.x / s, point.y / s);
  } else if (!paths.empty()) {
    FilesDropped(paths, point.x / s, point.y / s);
  }
}

// ---- Cursor ----

void GraphicsWin::ApplyCursor(int shape) {
  SetCursor(LoadCursorW(nullptr, CursorResource(shape)));
}

int GraphicsWin::PlatformSetCursor(int shape) {
  // Returns the shape that was shown before this call.
  const int previous = std::exchange(shownCursor_, shape);
  ApplyCursor(shape);
  return previous;
}

void GraphicsWin::PlatformHideCursor(bool hide, bool lock) {
  // Hiding twice or showing twice does nothing, which keeps ShowCursor's display counter to one
  // step.
  if (hide == cursorHidden_) return;
  if (hide) {
    // Hiding remembers the pointer's last logical position, and a lock is refused for pen or touch
    // input.
    hiddenX_ = lastMouseX_;
    hiddenY_ = lastMouseY_;
    ShowCursor(FALSE);
    cursorHidden_ = true;
    cursorLocked_ = lock && !tabletInput_;
    return;
  }
  // Showing the cursor after a locked hide puts the pointer back where it was hidden.
  if (cursorLocked_ && window_) {
    const float s = BackingScale();
    POINT p{static_cast<LONG>(std::lround(hiddenX_ * s)),
            static_cast<LONG>(std::lround(hiddenY_ * s))};
    ClientToScreen(window_, &p);
    SetCursorPos(p.x, p.y);
  }
  ShowCursor(TRUE);
  cursorHidden_ = cursorLocked_ = false;
}

// ---- Size ----

void GraphicsWin::ResizePlatformWindow(int width, int height, bool hostResized) {
  if (!window_) return;
  const SIZE size = WindowSize(window_);
  // The change is applied as deltas: a 600×400 window asked to be 700×400 gives dw 100, and each
  // ancestor grown below also gets 100 wider.
  const int dw = width - size.cx, dh = height - size.cy;
  if (dw == 0 && dh == 0) return;
  // Ancestors are grown up to two levels, stopping at a top-level or MDI window.
  HWND parent = IsMdiOrTopLevel(window_) ? nullptr : GetParent(window_);
  HWND grandparent = parent && !IsMdiOrTopLevel(parent) ? GetParent(parent) : nullptr;
  GrowWindow(window_, dw, dh);
  // When the host itself has resized, only this window follows.
  if (hostResized) return;
  if (parent) GrowWindow(parent, dw, dh);
  if (grandparent) GrowWindow(grandparent, dw, dh);
}

// ---- Text field and menus ----

LRESULT CALLBACK GraphicsWin::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<GraphicsWin*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETFOCUS:
      self->editState_ = kFocused;
      break;
    case WM_KILLFOCUS:
      // Losing focus commits the entry.
      self->editState_ = kCommit;
      break;
    case WM_GETDLGCODE:
      // Adds every key to what the original control wants, so Return and Escape reach WM_KEYDOWN
      // here.
      return DLGC_WANTALLKEYS | CallWindowProcW(self->editPreviousProc_, hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
      // Return and Escape only set the state; the field is committed or cancelled on the next
      // FrameTick.
      if (wParam == VK_RETURN) {
        self->editState_ = kCommit;
        return 0;
      }
      if (wParam == VK_ESCAPE) {
        self->editState_ = kCancel;
        return 0;
      }
      break;
    case WM_CHAR: {
      // Their characters are swallowed, so the multiline field does not take them as text.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      const Parameter* param =
          self->Delegate() ? self->Delegate()->Param(self->editParam_) : nullptr;
      // For a parameter, only digits, + and - can be typed, plus '.' for a Real parameter, and
      // backspace always passes. Without a parameter nothing is filtered.
      if (param && wParam != VK_BACK) {
        const wchar_t c = static_cast<wchar_t>(wParam);
        const bool digitOrSign = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-';
        const bool allowed = digitOrSign || (param->Kind() == ParamKind::Real && c == L'.');
        if (!allowed) return 0;
      }
      break;
    }
    default:
      break;
  }
  return CallWindowProcW(self->editPreviousProc_, hwnd, msg, wParam, lParam);
}

void GraphicsWin::CreatePlatformTextEntry(int paramIdx, const TextStyle& style, const Rect& bounds,
                                          int length, const std::string& text) {
  // Only one field exists at a time, and only in an open window.
  if (editWindow_ || !window_) return;
  const float s = BackingScale();
  const DWORD align = style.align == Align::Near  ? ES_LEFT
                      : style.align == Align::Far ? ES_RIGHT
                                                  : ES_CENTER;
  // Bounds become pixels, one pixel larger in each direction: a 40×20 rect at scale 1.5 gives
  // 61×31.
  const int w = static_cast<int>(bounds.W() * s) + 1, h = static_cast<int>(bounds.H() * s) + 1;
  editWindow_ =
      CreateWindowExW(0, L"EDIT", WideFromUtf8(text).c_str(),
                      WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | align,
                      static_cast<int>(bounds.left * s), static_cast<int>(bounds.top * s), w, h,
                      window_, reinterpret_cast<HMENU>(kEditControlId), ModuleInstance(), nullptr);
  if (!editWindow_) return;
  editParam_ = paramIdx;
  editStyle_ = style;
  editBrush_ = CreateSolidBrush(
      RGB(style.entryBackground.R, style.entryBackground.G, style.entryBackground.B));
  // The style's font, registered with the system from the module's font file.
  std::wstring family;
  {
    std::lock_guard guard(fontLock);
    auto found = platformFonts.find(style.font);
    // Each font id is registered with the system once, from the resource named after it plus .ttf,
    // and is then kept until the last window closes.
    if (found == platformFonts.end()) {
      const std::vector<unsigned char> bytes = LoadResourceBytes(style.font + ".ttf", "ttf");
      const std::optional<FontInfo> info = ParseFontInfo(bytes);
      DWORD fonts = 0;
      HANDLE registration =
          bytes.empty() ? nullptr
                        : AddFontMemResourceEx(const_cast<unsigned char*>(bytes.data()),
                                               static_cast<DWORD>(bytes.size()), nullptr, &fonts);
      // A registration is kept only when the bytes also parse; otherwise it is removed and the
      // field uses an empty family name.
      if (registration && info) {
        found = platformFonts
                    .emplace(style.font, PlatformFont{registration, WideFromUtf8(info->family)})
                    .first;
      } else if (registration) {
        RemoveFontMemResourceEx(registration);
      }
    }
    if (found != platformFonts.end()) family = found->second.family;
  }
  // The font height is the style's size in pixels.
  editFont_ = CreateFontW(static_cast<int>(s * style.size), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          CLEARTYPE_QUALITY, DEFAULT_PITCH, family.c_str());
  SendMessageW(editWindow_, WM_SETFONT, reinterpret_cast<WPARAM>(editFont_), TRUE);
  // A negative length becomes 0, which the edit control takes as its largest limit.
  SendMessageW(editWindow_, EM_LIMITTEXT, static_cast<WPARAM>(std::max(length, 0)), 0);
  // All the text starts selected, so typing replaces it.
  SendMessageW(editWindow_, EM_SETSEL, 0, -1);
  if (style.valign == Align::Centre) {
    RECT format{};
    SendMessageW(editWindow_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    // Vertical centring moves the format rect's top down by half the spare height: h 31, scale 1.5
    // and size 12 give (31 − 18)/2 = 6.
    format.top = static_cast<LONG>((h - s * style.size) / 2);
    SendMessageW(editWindow_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
  }
  // The user data is set before the procedure is swapped, so EditProc finds the object from its
  // first message.
  SetWindowLongPtrW(editWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  editPreviousProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(editWindow_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  SetFocus(editWindow_);
}

void GraphicsWin::DestroyTextField() {
  if (!editWindow_) return;
  HWND field = std::exchange(editWindow_, nullptr);
  // The original procedure and cleared user data are put back before DestroyWindow, so destruction
  // messages such as WM_KILLFOCUS do not set editState_.
  SetWindowLongPtrW(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editPreviousProc_));
  SetWindowLongPtrW(field, GWLP_USERDATA, 0);
  DestroyWindow(field);
  // The font and brush are deleted only after the field that used them is gone.
  if (editFont_) DeleteObject(editFont_);
  if (editBrush_) DeleteObject(editBrush_);
  editFont_ = nullptr;
  editBrush_ = nullptr;
  editPreviousProc_ = nullptr;
  editParam_ = -1;
  editState_ = kIdle;
}

PopupMenu* GraphicsWin::CreatePlatformPopupMenu(PopupMenu& menu, const Rect& bounds,
                                                bool& isAsync) {
  // The menu runs modally inside this call, so the choice is known when it returns.
  isAsync = false;
  if (!window_ || menu.ItemCount() == 0) return nullptr;
  NativeMenu native;
  HMENU handle = native.Build(menu);
  const float s = BackingScale();
  // The menu opens at the bottom-left corner of bounds, converted to screen pixels.
  POINT corner{static_cast<LONG>(bounds.left * s), static_cast<LONG>(bounds.bottom * s)};
  ClientToScreen(window_, &corner);
  const UINT id = static_cast<UINT>(
      TrackPopupMenu(handle, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, corner.x,
                     corner.y, 0, window_, nullptr));
  DestroyMenu(handle);
  // The whole window is invalidated once the menu has closed.
  InvalidateRect(window_, nullptr, FALSE);
  // Ids index entries from 1; the chosen index is set on the menu or submenu that owns the item,
  // and that menu is returned.
  if (id == 0 || id > native.entries.size()) return nullptr;
  const NativeMenu::Entry& chosen = native.entries[id - 1];
  chosen.menu->SetChosenIndex(chosen.index);
  return chosen.menu;
}

}  // namespace fw::gui
