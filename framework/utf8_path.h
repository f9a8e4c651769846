#pragma once

#include <filesystem>
#include <string>

namespace fw {

// Paths travel through the code base as UTF-8 text; this names the file on any platform
// (Windows takes it as UTF-16, whatever the ANSI code page could spell).
inline std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace fw
