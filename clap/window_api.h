#pragma once

#include "clap/abi.h"

namespace fw {

// The one place that knows which CLAP window API this build embeds its editor with and
// what a clap_window carries for it: an X11 window id on Linux, an HWND on Windows.
#ifdef _WIN32
inline constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
inline void* NativeParent(const clap_window_t& window) {
  return window.win32;
}
// Windows hosts drive the editor through its own window's message loop.
inline constexpr bool kOffersPosixFdSupport = false;
#else
inline constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
inline void* NativeParent(const clap_window_t& window) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window.x11));
}
// The editor's X connection is watched through the host's event loop when it offers one.
inline constexpr bool kOffersPosixFdSupport = true;
#endif

}  // namespace fw
