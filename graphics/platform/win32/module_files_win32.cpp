// Where the module lives and how font files are read, on Windows.
#include <windows.h>

#include "framework/wide_text_win32.h"
#include "graphics/graphics.h"
#include "graphics/resources.h"

namespace fw::gui {

// Finds the directory of the module that holds this code and maps font files read-only into
// memory. ModuleDirectory asks Windows for the module containing its own address and returns that
// module's path in UTF-8, cut after the last separator. MapFontFile returns the file's bytes
// together with an owner that unmaps the view when the last copy of it is released.
std::string ModuleDirectory() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&ModuleDirectory), &module)) {
    return {};
  }
  // Long paths may exceed MAX_PATH; grow until the name fits.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    // A zero length means the call failed, and an empty string is returned, as when the module
    // handle is not found.
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    // A length equal to the buffer size means the name was cut short, so the buffer doubles and
    // the call repeats, e.g. 260 then 520 wide characters.
    name.resize(name.size() * 2);
  }
  std::string path = Utf8FromWide(name);
  size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

FontData MapFontFile(const std::string& path) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  LARGE_INTEGER size{};
  HANDLE mapping = nullptr;
  // An empty file gets no mapping, so it yields empty FontData just like a missing file.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  }
  CloseHandle(file);
  if (!mapping) return {};
  // The view keeps the mapping alive on its own.
  void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  CloseHandle(mapping);
  if (!view) return {};
  std::shared_ptr<const void> owner(view, [](const void* p) { UnmapViewOfFile(p); });
  return {{static_cast<const unsigned char*>(view), static_cast<size_t>(size.QuadPart)},
          std::move(owner)};
}

}  // namespace fw::gui
