#include <shlobj.h>
#include <windows.h>

#include <string>

#include "editor/display_scale.h"

std::string PreferencesFolder() {
  char base[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK ||
      base[0] == '\0') {
    return {};
  }
  return std::string(base) + "\\Brackwater Audio\\Preferences\\";
}

bool CreatePreferencesFolder(const std::string& folder) {
  switch (SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr)) {
    case ERROR_SUCCESS:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return true;
    default:
      return false;
  }
}
