/*
 * Stores and reads the editor's draw scale as one line of text in a per-user preference file named
 * after a product prefix. Reading uses from_chars instead of the C locale and accepts only a
 * positive finite number. Writing creates the folder first and uses four decimals.
 * StoredDisplayScale combines the read with clamping to the draw-scale range.
 */
#include "editor/display_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "framework/utf8_path.h"

namespace {

constexpr float kMinDrawScale = 0.5f;
constexpr float kMaxDrawScale = 4.0f;

bool IsSpace(char c) {
  // Accepts a space or any character from tab to carriage return, codes 9 to 13.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// strtof's rules (leading white space and one '+' allowed, nothing but white space after
// the number) without its dependence on the C locale, which a host may have set to one
// with a decimal comma.
bool ParseScale(std::string_view line, float& value) {
  std::size_t begin = 0;
  while (begin < line.size() && IsSpace(line[begin]))
    ++begin;
  // Skipped here because from_chars accepts a leading '-' but not a '+'.
  if (begin < line.size() && line[begin] == '+') ++begin;
  const char* first = line.data() + begin;
  const char* last = line.data() + line.size();
  float parsed = 0.0f;
  auto [end, ec] = std::from_chars(first, last, parsed);
  if (ec != std::errc() || end == first) return false;
  if (!std::all_of(end, last, IsSpace)) return false;
  // Example: "0" and "-1" parse but are refused here, and "inf" or "nan" fail the isfinite check.
  if (!std::isfinite(parsed) || parsed <= 0.0f) return false;
  value = parsed;
  return true;
}

bool ReadFirstLine(const std::string& path, std::string& line) {
  std::ifstream file(fw::Utf8Path(path), std::ios::binary);
  if (!file) return false;
  line.clear();
  std::getline(file, line);
  // An empty file leaves the line empty and still answers true, and the caller then rejects the
  // empty line.
  return !file.bad();
}

}  // namespace

std::string PreferenceFilePath(const char* prefix) {
  if (prefix == nullptr || prefix[0] == '\0') return {};
  std::string path = PreferencesFolder();
  if (path.empty()) return {};
  for (const char* c = prefix; *c != '\0'; ++c) {
    // Example: the prefix "a/b" gives the folder followed by "a_b-display-scale.txt".
    path.push_back(std::strchr("/\\:*?\"<>|", *c) != nullptr ? '_' : *c);
  }
  return path + "-display-scale.txt";
}

bool ReadDisplayScale(const char* prefix, float& value) {
  const std::string path = PreferenceFilePath(prefix);
  std::string line;
  if (path.empty() || !ReadFirstLine(path, line) || line.empty()) return false;
  return ParseScale(line, value);
}

bool WriteDisplayScale(const char* prefix, float value) {
  if (!std::isfinite(value) || value <= 0.0f) return false;
  const std::string folder = PreferencesFolder();
  const std::string path = PreferenceFilePath(prefix);
  if (folder.empty() || path.empty()) return false;
  if (!CreatePreferencesFolder(folder)) return false;

  char text[32];
  // One byte is held back for the line ending, so 1.5 is written as "1.5000\n"; a value too long
  // for the buffer fails here.
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 4);
  if (ec != std::errc()) return false;
  *end++ = '\n';

  std::ofstream file(fw::Utf8Path(path), std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(text, end - text);
  // Buffered data reaches the file only on close, so its result counts too.
  file.close();
  return !file.fail();
}

float StoredDisplayScale() {
  float value = 1.0f;
  if (!ReadDisplayScale(kProductPreferencePrefix, value)) return 1.0f;
  // Example: a stored 6 opens at 4, and a stored 0.25 opens at 0.5.
  return std::max(std::min(value, kMaxDrawScale), kMinDrawScale);
}
