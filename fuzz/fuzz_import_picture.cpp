// The importer's pictures: any file is refused with a reason or becomes a
// baseline JPEG no wider than asked that the program's own check passes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "import_image.h"
#include "jpeg_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ConvertedPicture p = ConvertPicture(data, size, 240);
    if (!p.ok) {
        fuzz::Check(!p.error.empty(), "a refused picture has a reason");
        return 0;
    }
    fuzz::Check(p.width > 0 && p.width <= 240 && p.height > 0, "the picture fits the screen");
    fuzz::Check(CheckJpeg(p.jpeg).empty(), "the program can show what the importer keeps");
    JpegFrame frame;
    fuzz::Check(ReadJpegFrame(p.jpeg.data(), p.jpeg.size(), &frame) && frame.marker == 0xC0,
                "a baseline JPEG");
    return 0;
}
