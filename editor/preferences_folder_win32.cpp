#include <shlobj.h>
#include <windows.h>

#include <string>

#include "editor/display_scale.h"
#include "framework/wide_text_win32.h"

// UTF-8, so a profile folder whose name the ANSI code page cannot spell still works.
std::string PreferencesFolder() {
  wchar_t base[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK ||
      base[0] == L'\0') {
    return {};
  }
  return fw::Utf8FromWide(base) + "\\Brackwater Audio\\Preferences\\";
}

bool CreatePreferencesFolder(const std::string& folder) {
  switch (SHCreateDirectoryExW(nullptr, fw::WideFromUtf8(folder).c_str(), nullptr)) {
    case ERROR_SUCCESS:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return true;
    default:
      return false;
  }
}
