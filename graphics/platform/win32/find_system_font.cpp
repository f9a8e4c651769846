#include <windows.h>

#include <optional>
#include <string>

#include "framework/wide_text_win32.h"
#include "graphics/platform/system_fonts.h"

namespace fw::gui {

namespace {

// The font file the registry lists under the entry, for this user first, then for all.
std::optional<std::wstring> RegisteredFile(const std::wstring& entry) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY fonts = nullptr;
    if (RegOpenKeyExW(root, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                      KEY_QUERY_VALUE, &fonts) != ERROR_SUCCESS) {
      continue;
    }
    wchar_t file[MAX_PATH + 1] = {};
    DWORD type = 0, size = sizeof(file) - sizeof(wchar_t);
    LONG status = RegQueryValueExW(fonts, entry.c_str(), nullptr, &type,
                                   reinterpret_cast<BYTE*>(file), &size);
    RegCloseKey(fonts);
    if (status == ERROR_SUCCESS && type == REG_SZ && file[0] != L'\0') return std::wstring(file);
  }
  return std::nullopt;
}

}  // namespace

// The registry names each installed face "Family Style (TrueType)", leaving the style out
// for the regular face; names match ignoring case.
std::optional<SystemFontFile> FindSystemFont(const std::string& family, const std::string& style) {
  if (family.empty()) return std::nullopt;
  std::wstring entry = WideFromUtf8(family);
  if (!style.empty() &&
      CompareStringOrdinal(WideFromUtf8(style).c_str(), -1, L"Regular", -1, TRUE) != CSTR_EQUAL) {
    entry += L" " + WideFromUtf8(style);
  }
  for (const wchar_t* kind : {L" (TrueType)", L" (OpenType)"}) {
    std::optional<std::wstring> file = RegisteredFile(entry + kind);
    if (!file) continue;
    if (file->find(L'\\') == std::wstring::npos) {  // a bare name lies in the Fonts folder
      wchar_t windows[MAX_PATH];
      UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
      if (n == 0 || n >= MAX_PATH) return std::nullopt;
      *file = std::wstring(windows, n) + L"\\Fonts\\" + *file;
    }
    return SystemFontFile{Utf8FromWide(*file), 0};
  }
  return std::nullopt;
}

}  // namespace fw::gui
