// Conversions between UTF-16, the program's text in memory, and the byte
// encodings of its files and outside input (UTF-8, and Windows-1251 of the
// question file), through the platform's code-page conversion.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

// The UTF-16 text of bytes in the code page; malformed input becomes U+FFFD.
std::u16string WideOf(std::string_view bytes, hh::UINT codePage = hh::CP_UTF8);
// The UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf8Of(std::u16string_view text);
