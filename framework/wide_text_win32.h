#pragma once

#include <string>
#include <string_view>

namespace fw {

// Windows' UTF-16 text to and from the UTF-8 the rest of the code base speaks; invalid
// sequences become U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace fw
