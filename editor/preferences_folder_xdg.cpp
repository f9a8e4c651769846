/*
 * Finds and makes the per-user preferences folder under the base-directory convention, using
 * XDG_CONFIG_HOME or else HOME/.config, and always ending in a slash.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/display_scale.h"

namespace {

// Relative values are invalid in the base-directory convention and are ignored.
const char* AbsolutePathFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

std::string PreferencesFolder() {
  std::string base;
  if (const char* config = AbsolutePathFromEnvironment("XDG_CONFIG_HOME")) {
    base = config;
  } else if (const char* home = AbsolutePathFromEnvironment("HOME")) {
    base = std::string(home) + "/.config";
  } else {
    // Empty when neither variable holds an absolute path.
    return {};
  }
  return base + "/Brackwater Audio/Preferences/";
}

bool CreatePreferencesFolder(const std::string& folder) {
  std::error_code error;
  // The error_code overload reports failure instead of throwing, and a folder that already exists
  // is no error.
  std::filesystem::create_directories(folder, error);
  return !error;
}
