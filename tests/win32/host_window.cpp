/*
 * Gives a test a top-level popup window that stands in for a host's parent, and acts on the
 * editor's child window found inside it. The constructor registers the parent class once per
 * process and stores `this` in the window's user data, which WindowProc reads back to count key
 * messages that reach the parent. Child looks the editor up by its window class on every call, so
 * each other method works on whatever child exists at that moment. Input is posted rather than
 * sent, so it takes effect only when the thread's message loop next runs.
 */
#include "tests/win32/host_window.h"

namespace win32test {
namespace {

constexpr wchar_t kParentClass[] = L"HalvernTestParent";
constexpr wchar_t kEditorClass[] = L"BrackwaterWndClass";

}  // namespace

LRESULT CALLBACK HostWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Reads back the pointer the constructor stores; messages that arrive during CreateWindowExW
  // come before it is set, so self is null for them and they are not counted.
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && (msg == WM_KEYDOWN || msg == WM_KEYUP)) ++self->keysReceived_;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HostWindow::HostWindow(int width, int height) {
  // A function-local static runs the registration once per process, so later HostWindows reuse the
  // class; if registration failed, every constructor leaves window_ null.
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    windowClass.lpszClassName = kParentClass;
    return RegisterClassW(&windowClass) != 0;
  }();
  if (!registered) return;
  window_ = CreateWindowExW(0, kParentClass, L"Host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                            width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

HostWindow::~HostWindow() {
  Destroy();
}

void HostWindow::Destroy() {
  // Destroying the parent also destroys its child windows, the editor's included; resetting
  // window_ makes a second call, or the destructor, do nothing.
  if (window_) DestroyWindow(window_);
  window_ = nullptr;
}

HWND HostWindow::Child() const {
  return window_ ? FindWindowExW(window_, nullptr, kEditorClass, nullptr) : nullptr;
}

void HostWindow::ChildSize(int& width, int& height) const {
  RECT r{};
  width = height = 0;
  if (HWND child = Child(); child && GetClientRect(child, &r)) {
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
}

std::vector<uint32_t> HostWindow::Screenshot(int& width, int& height) const {
  ChildSize(width, height);
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC windowDc = GetDC(Child());
  HDC memoryDc = CreateCompatibleDC(windowDc);
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY);
    // Makes the blit finish before the DIB's memory is read.
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    // Rows are top-down and 32 bits each, so width * height words cover the image: 650 by 438
    // gives 284,700 words.
    pixels.assign(words, words + static_cast<size_t>(width) * height);
    for (uint32_t& p : pixels)
      p &= 0xffffff;
    SelectObject(memoryDc, previous);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memoryDc);
  ReleaseDC(Child(), windowDc);
  return pixels;
}

void HostWindow::Post(UINT message, WPARAM keys, int x, int y) const {
  // MAKELPARAM puts x in the low word and y in the high word, in the child's client coordinates as
  // mouse messages carry them.
  PostMessageW(Child(), message, keys, MAKELPARAM(x, y));
}

void HostWindow::Press(int x, int y) const {
  // A move before the press lets the child see the pointer at the point first, as a real mouse
  // would show it.
  Post(WM_MOUSEMOVE, 0, x, y);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
}

void HostWindow::DragTo(int x, int y) const {
  // MK_LBUTTON in wParam marks the move as one made with the left button held.
  Post(WM_MOUSEMOVE, MK_LBUTTON, x, y);
}

void HostWindow::Release(int x, int y) const {
  Post(WM_LBUTTONUP, 0, x, y);
}

void HostWindow::Key(WPARAM virtualKey) const {
  // lParam carries the scan code in bits 16 to 23 and a repeat count of 1 in the low word; the
  // key-up also sets bits 30 and 31, the previous-state and transition flags that every release
  // has.
  const LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(virtualKey), 0))
                          << 16;
  PostMessageW(Child(), WM_KEYDOWN, virtualKey, scanCode | 1);
  PostMessageW(Child(), WM_KEYUP, virtualKey, scanCode | 1 | (3LL << 30));
}

}  // namespace win32test
