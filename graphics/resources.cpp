/*
 * Finds editor resources by name and type, first in the module's embedded table, matched ignoring
 * case, then as a file on disk, and loads their bytes. Locate picks the place and the stored name;
 * ResourceBytes and LoadBytes read from there. FindImage tries the name@Nx variants of an image
 * one scale at a time, in the order NextSearchScale gives.
 */
#include "graphics/resources.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/utf8_path.h"

namespace fw::gui {

namespace {

// Embedded entries shorter than this are treated as having no bytes.
constexpr size_t kMinResourceSize = 8;

bool SameIgnoringCase(const std::string& a, const char* b) {
  return LowerCase(a) == LowerCase(b);
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(Utf8Path(path), error);
}

}  // namespace

// Lowers byte by byte in the current C locale. The unsigned char cast keeps bytes above 127 valid
// input for tolower.
std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

namespace {

// The dot that starts the extension: in the file's name, not in a directory's.
size_t ExtensionDot(const std::string& name) {
  // For example, "dir.v2/readme" has its last dot before the last separator, so it has no
  // extension; "a.tar.gz" gives the dot before "gz".
  size_t dot = name.find_last_of('.');
  size_t separator = name.find_last_of("/\\");
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
    return std::string::npos;
  }
  return dot;
}

}  // namespace

std::string FileExtension(const std::string& name) {
  size_t dot = ExtensionDot(name);
  // A trailing dot, as in "name.", gives an empty extension, just as no dot does.
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

ResourceLocation ResourceLocator::Locate(const std::string& name, const std::string& type,
                                         std::string& outPath) const {
  // An empty name is rejected before the table is searched or the disk is touched.
  if (name.empty()) return ResourceLocation::NotFound;
  for (const EmbeddedResource& resource : table_) {
    if (SameIgnoringCase(type, resource.type) && SameIgnoringCase(name, resource.name)) {
      // outPath gets the table's own spelling of the name, which ResourceBytes later matches
      // exactly, case included.
      outPath = resource.name;
      return ResourceLocation::Module;
    }
  }
  // Only a regular file counts; a directory or a filesystem error counts as not found.
  if (IsFile(name)) {
    outPath = name;
    return ResourceLocation::File;
  }
  return ResourceLocation::NotFound;
}

std::span<const unsigned char> ResourceLocator::ResourceBytes(const std::string& storedName,
                                                              const std::string& type) const {
  for (const EmbeddedResource& resource : table_) {
    if (storedName == resource.name && SameIgnoringCase(type, resource.type)) {
      // An entry below kMinResourceSize bytes gives an empty span, the same as an unknown name.
      if (resource.size < kMinResourceSize) return {};
      return {resource.data, resource.size};
    }
  }
  return {};
}

std::vector<unsigned char> ResourceLocator::LoadBytes(const std::string& name,
                                                      const std::string& type) const {
  std::string path;
  switch (Locate(name, type, path)) {
    case ResourceLocation::Module: {
      std::span<const unsigned char> bytes = ResourceBytes(path, type);
      // Copies the embedded bytes, so the result does not depend on the table's storage.
      return {bytes.begin(), bytes.end()};
    }
    case ResourceLocation::File: {
      std::ifstream file(Utf8Path(path), std::ios::binary);
      // A file that cannot be opened yields an empty vector, since the stream gives no bytes.
      return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    case ResourceLocation::NotFound:
      break;
  }
  return {};
}

int NextSearchScale(int n, int targetScale) {
  // Gives the scale after n. The target comes first; targets 1 and 2 then try 3, then continue
  // downward while skipping the target. Target 1 tries 1, 3, 2; target 2 tries 2, 3, 1; target 3
  // tries 3, 2, 1; target 4 tries 4, 3, 2, 1. Each order ends when the value reaches 0.
  if (n == targetScale && targetScale != 3) return 3;
  if (n == targetScale + 1) return targetScale - 1;
  return n - 1;
}

std::string ScaledImageName(const std::string& name, int scale) {
  if (scale == 1) return name;
  size_t dot = ExtensionDot(name);
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  char text[512];
  std::snprintf(text, sizeof text, "%s@%dx%s", stem.c_str(), scale, extension.c_str());
  return text;
}

ResourceLocation ResourceLocator::FindImage(const std::string& name, const std::string& type,
                                            std::string& outPath, int targetScale,
                                            int& foundScale) const {
  // A target of 0 or below runs no search and gives NotFound. foundScale is set only when a
  // variant is found.
  for (int n = targetScale; n > 0; n = NextSearchScale(n, targetScale)) {
    ResourceLocation where = Locate(ScaledImageName(name, n), type, outPath);
    if (where != ResourceLocation::NotFound) {
      foundScale = n;
      return where;
    }
  }
  return ResourceLocation::NotFound;
}

}  // namespace fw::gui
