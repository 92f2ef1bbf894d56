#include "data/utf8.h"

#include "platform/system.h"

std::u16string WideOf(std::string_view bytes, hh::UINT codePage) {
    if (bytes.empty()) return {};
    const int length = static_cast<int>(bytes.size());
    const int n = hh::MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    hh::MultiByteToWideChar(codePage, 0, bytes.data(), length, out.data(), n);
    return out;
}

std::string Utf8Of(std::u16string_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int n = hh::WideCharToMultiByte(hh::CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    hh::WideCharToMultiByte(hh::CP_UTF8, 0, text.data(), length, out.data(), n);
    return out;
}
