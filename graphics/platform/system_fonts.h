#pragma once

#include <optional>
#include <string>

namespace fw::gui {

// An installed face: its font file and the face's index within it.
struct SystemFontFile {
  std::string path;
  int faceIndex = 0;
};

// The installed face of the family in the style ("Regular", "Bold Italic" …; empty: the
// family's usual face). None unless the platform has exactly that family and style:
// another family is never offered in its place. Each platform supplies its own.
std::optional<SystemFontFile> FindSystemFont(const std::string& family, const std::string& style);

}  // namespace fw::gui
