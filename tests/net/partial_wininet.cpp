// A stand-in internet component with four of the five entry points
// ("InternetGetLastResponseInfoW" is missing): the client must refuse it.
#include "platform/modules/wininet/wininet_api.h"

extern "C" {
__attribute__((visibility("default"))) HINTERNET InternetOpenW(const char16_t*, std::uint32_t,
                                                               const char16_t*, const char16_t*,
                                                               std::uint32_t) {
    static int root;
    return reinterpret_cast<HINTERNET>(&root);
}
__attribute__((visibility("default"))) HINTERNET InternetOpenUrlW(HINTERNET, const char16_t*,
                                                                  const char16_t*, std::uint32_t,
                                                                  std::uint32_t, std::uintptr_t) {
    return nullptr;
}
__attribute__((visibility("default"))) int InternetReadFile(HINTERNET, void*, std::uint32_t,
                                                            std::uint32_t*) {
    return 0;
}
__attribute__((visibility("default"))) int InternetCloseHandle(HINTERNET) { return 1; }
}
