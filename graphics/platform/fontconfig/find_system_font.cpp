#include <fontconfig/fontconfig.h>

#include <memory>

#include "graphics/platform/system_fonts.h"

namespace fw::gui {

namespace {

const FcChar8* Text(const std::string& s) {
  return reinterpret_cast<const FcChar8*>(s.c_str());
}

// Whether any of the match's values of the property equals the wanted text, ignoring case.
bool Offers(FcPattern* match, const char* property, const std::string& wanted) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, property, i, &value) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(value, Text(wanted)) == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<SystemFontFile> FindSystemFont(const std::string& family, const std::string& style) {
  if (family.empty() || !FcInit()) return std::nullopt;
  using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
  PatternPtr wanted(FcPatternCreate(), &FcPatternDestroy);
  if (!wanted) return std::nullopt;
  FcPatternAddString(wanted.get(), FC_FAMILY, Text(family));
  if (!style.empty()) FcPatternAddString(wanted.get(), FC_STYLE, Text(style));
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, wanted.get(), &result), &FcPatternDestroy);
  // fontconfig answers every request with its nearest face, of any family.
  if (!match || !Offers(match.get(), FC_FAMILY, family) ||
      (!style.empty() && !Offers(match.get(), FC_STYLE, style))) {
    return std::nullopt;
  }
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  // The upper half of the index names an instance of a variable font; the face is below.
  return SystemFontFile{reinterpret_cast<const char*>(file), index & 0xffff};
}

}  // namespace fw::gui
