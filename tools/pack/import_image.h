// Picture conversion for the importer: any JPEG, PNG or WebP file becomes a
// baseline JPEG no wider than the device's screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PictureFormat { Unknown, Jpeg, Png, Webp };

const char* PictureFormatName(PictureFormat format);
// The format from the first bytes of the file, whatever its name says.
PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size);

// What the frame header of a JPEG file says (the first SOFn marker).
struct JpegFrame {
    int marker = 0;  // 0xC0 for baseline, 0xC2 for progressive, ...
    int precision = 0;
    int width = 0;
    int height = 0;
    int components = 0;
};
// False when no frame header is found within the file's bounds.
bool ReadJpegFrame(const std::uint8_t* data, std::size_t size, JpegFrame* frame);

// An 8-bit RGB picture, rows top to bottom without padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 3
};

// Decodes a JPEG, PNG or WebP file; transparent pixels are laid over white
// (the page's background). False with a reason in *error otherwise.
bool DecodePicture(const std::uint8_t* data, std::size_t size, RgbImage* image, std::string* error);
// Scales down by area averaging in linear light to exactly width x height.
RgbImage ScaleArea(const RgbImage& source, int width, int height);
// Baseline (not progressive) JPEG, 4:2:0, at the given quality.
bool EncodeBaselineJpeg(const RgbImage& image, int quality, std::vector<std::uint8_t>* out,
                        std::string* error);

constexpr int PICTURE_JPEG_QUALITY = 88;
// Pictures larger than this (in pixels) are refused rather than decoded.
constexpr long long MAX_PICTURE_PIXELS = 40LL * 1000 * 1000;
// The largest picture the program's decoder shows (src/platform/modules/
// imaging refuses anything beyond): stored pictures are made to fit.
constexpr int PROGRAM_MAX_SIDE = 4096;
constexpr long long PROGRAM_MAX_PIXELS = 16LL * 1000 * 1000;

struct ConvertedPicture {
    bool ok = false;
    std::string error;  // why the picture could not be used
    PictureFormat source = PictureFormat::Unknown;
    int sourceWidth = 0, sourceHeight = 0;
    int width = 0, height = 0;
    bool scaled = false;     // made smaller
    bool limited = false;    // made smaller than maxWidth asks, to the program's limits
    bool reencoded = false;  // decoded and encoded anew (false: the file is kept as it is)
    bool damaged = false;    // refused: a JPEG cut short or that the decoder warned about
    std::vector<std::uint8_t> jpeg;
};

// Makes a picture fit for the screen: at most maxWidth pixels wide (never
// scaled up) and within the program's limits (a taller or larger picture is
// made smaller still; one that would vanish is refused), a baseline JPEG. A baseline 8-bit JPEG that already fits is
// kept byte for byte. A JPEG that the decoder warns about, or that lacks its
// end marker, is refused (damaged): the program would not show it.
ConvertedPicture ConvertPicture(const std::uint8_t* data, std::size_t size, int maxWidth);
