// JPEG loading through the imaging module, as the question page loads
// "tmp.jpg": any file gives a picture or none, never a crash.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "platform/gdi.h"
#include "platform/window.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VK_MODULE_DIR", VK_FUZZ_MODULE_DIR, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::Scratch() + "tmp.jpg";
    if (!fuzz::WriteInput(path, data, size)) return 0;
    if (hh::HBITMAP bitmap = hh::SHLoadImageFile(WideOf(path).c_str())) {
        hh::DeleteObject(reinterpret_cast<hh::HGDIOBJ>(bitmap));
    }
    return 0;
}
