#include "support/utf8.h"

#include "platform/system.h"

namespace vktest {

std::string Utf8(std::u16string_view text) {
    if (text.empty()) return {};
    const int n = static_cast<int>(text.size());
    std::string out(text.size() * 3, '\0');
    out.resize(static_cast<std::size_t>(hh::WideCharToMultiByte(
        hh::CP_UTF8, 0, text.data(), n, out.data(), static_cast<int>(out.size()))));
    return out;
}

std::string Utf8(const hh::WCHAR* text) {
    return text ? Utf8(std::u16string_view(text, hh::WideLength(text))) : "";
}

std::u16string Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    std::u16string out(utf8.size(), u'\0');
    out.resize(static_cast<std::size_t>(
        hh::MultiByteToWideChar(hh::CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                out.data(), static_cast<int>(out.size()))));
    return out;
}

}  // namespace vktest
