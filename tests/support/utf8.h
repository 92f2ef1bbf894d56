// UTF-8 and UTF-16 text for tests, converted through the platform's own
// MultiByteToWideChar and WideCharToMultiByte.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace vktest {

std::string Utf8(std::u16string_view text);
std::string Utf8(const hh::WCHAR* text);  // "" for nullptr
std::u16string Wide(std::string_view utf8);

}  // namespace vktest
