#include "import_image.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// --- sRGB <-> linear light ------------------------------------------------

struct GammaTables {
    std::array<float, 256> toLinear{};
    static constexpr int LINEAR_STEPS = 65535;
    std::vector<std::uint8_t> toSrgb;  // LINEAR_STEPS + 1 entries

    GammaTables() : toSrgb(LINEAR_STEPS + 1) {
        for (int i = 0; i < 256; ++i) {
            double c = i / 255.0;
            toLinear[i] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        for (int i = 0; i <= LINEAR_STEPS; ++i) {
            double l = double(i) / LINEAR_STEPS;
            double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
            toSrgb[i] = std::uint8_t(std::clamp(std::lround(c * 255.0), 0L, 255L));
        }
    }
    std::uint8_t Encode(float linear) const {
        long index = std::lround(std::clamp(linear, 0.0f, 1.0f) * LINEAR_STEPS);
        return toSrgb[std::size_t(index)];
    }
};

const GammaTables& Gamma() {
    static const GammaTables tables;
    return tables;
}

// The source pixels each destination pixel covers along one axis, with the
// share of its area each one contributes (the shares add up to 1).
struct AxisWeights {
    std::vector<int> first;   // first source index per destination index
    std::vector<int> count;   // number of source indices per destination index
    std::vector<int> offset;  // start of its weights in `weights`
    std::vector<float> weights;
};

AxisWeights ComputeAxis(int source, int destination) {
    AxisWeights axis;
    const double scale = double(source) / destination;
    for (int i = 0; i < destination; ++i) {
        double begin = i * scale;
        double end = std::min(double(source), (i + 1) * scale);
        int first = std::min(source - 1, int(std::floor(begin)));
        int last = std::max(first, std::min(source - 1, int(std::ceil(end)) - 1));
        axis.first.push_back(first);
        axis.offset.push_back(int(axis.weights.size()));
        double total = 0;
        std::size_t start = axis.weights.size();
        for (int s = first; s <= last; ++s) {
            double overlap = std::min(end, double(s + 1)) - std::max(begin, double(s));
            overlap = std::max(0.0, overlap);
            axis.weights.push_back(float(overlap));
            total += overlap;
        }
        for (std::size_t k = start; k < axis.weights.size(); ++k)
            axis.weights[k] = total > 0 ? float(axis.weights[k] / total) : 0.0f;
        axis.count.push_back(last - first + 1);
    }
    return axis;
}

// --- decoders ---------------------------------------------------------------

void LayOverWhite(const std::uint8_t* rgba, std::size_t pixels, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < pixels; ++i) {
        unsigned a = rgba[4 * i + 3];
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = std::uint8_t((rgba[4 * i + c] * a + 255u * (255u - a) + 127u) / 255u);
    }
}

bool SizeAcceptable(long long width, long long height, std::string* error) {
    if (width <= 0 || height <= 0) {
        *error = "the picture has no pixels";
        return false;
    }
    if (width * height > MAX_PICTURE_PIXELS) {
        *error = "the picture is too large (" + std::to_string(width) + " x " +
                 std::to_string(height) + ")";
        return false;
    }
    return true;
}

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// A warning of the decoder (damaged data, a premature end) refuses the
// picture as an error does: the program's imaging module refuses it too,
// and a decode that went on would fill the missing part with grey.
std::string DecodeFailure(void* tj) {
    return std::string(tjGetErrorCode(tj) == TJERR_FATAL ? "the JPEG could not be decoded: "
                                                         : "the JPEG is damaged: ") +
           tjGetErrorStr2(tj);
}

// Whether the file ends with its end-of-image marker (trailing zero bytes
// of padding aside); a file cut short does not.
bool HasEndMarker(const std::uint8_t* data, std::size_t size) {
    while (size > 0 && data[size - 1] == 0) --size;
    return size >= 4 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, RgbImage* image, std::string* error) {
    if (!HasEndMarker(data, size)) {
        *error = "the JPEG file does not end with an end-of-image marker (cut short?)";
        return false;
    }
    TjHandle tj(tjInitDecompress());
    if (!tj) {
        *error = "the JPEG decoder could not be started";
        return false;
    }
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, (unsigned long)size, &width, &height, &subsampling,
                            &colorspace) != 0) {
        *error = std::string("not a readable JPEG: ") + tjGetErrorStr2(tj.get());
        return false;
    }
    if (!SizeAcceptable(width, height, error)) return false;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    image->width = width;
    image->height = height;
    image->pixels.assign(pixels * 3, 0);
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) {
        // Four-channel JPEGs are stored inverted (as written by the usual
        // print tools): each channel times black gives the light.
        std::vector<std::uint8_t> cmyk(pixels * 4);
        if (tjDecompress2(tj.get(), data, (unsigned long)size, cmyk.data(), width, 0, height,
                          TJPF_CMYK, 0) != 0) {
            *error = DecodeFailure(tj.get());
            return false;
        }
        for (std::size_t i = 0; i < pixels; ++i) {
            unsigned k = cmyk[4 * i + 3];
            for (int c = 0; c < 3; ++c)
                image->pixels[3 * i + c] = std::uint8_t((cmyk[4 * i + c] * k + 127u) / 255u);
        }
        return true;
    }
    if (tjDecompress2(tj.get(), data, (unsigned long)size, image->pixels.data(), width, 0, height,
                      TJPF_RGB, 0) != 0) {
        *error = DecodeFailure(tj.get());
        return false;
    }
    return true;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, RgbImage* image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        *error = std::string("not a readable PNG: ") + png.message;
        return false;
    }
    if (!SizeAcceptable(png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr)) {
        *error = std::string("the PNG could not be decoded: ") + png.message;
        png_image_free(&png);
        return false;
    }
    image->width = int(png.width);
    image->height = int(png.height);
    const std::size_t pixels = std::size_t(png.width) * png.height;
    image->pixels.resize(pixels * 3);
    LayOverWhite(rgba.data(), pixels, image->pixels.data());
    png_image_free(&png);
    return true;
}

bool DecodeWebp(const std::uint8_t* data, std::size_t size, RgbImage* image, std::string* error) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
        *error = "not a readable WebP picture";
        return false;
    }
    if (features.has_animation) {
        *error = "an animated WebP picture";
        return false;
    }
    if (!SizeAcceptable(features.width, features.height, error)) return false;
    const std::size_t pixels = std::size_t(features.width) * std::size_t(features.height);
    image->width = features.width;
    image->height = features.height;
    image->pixels.resize(pixels * 3);
    if (!features.has_alpha) {
        if (!WebPDecodeRGBInto(data, size, image->pixels.data(), image->pixels.size(),
                               features.width * 3)) {
            *error = "the WebP picture could not be decoded";
            return false;
        }
        return true;
    }
    std::vector<std::uint8_t> rgba(pixels * 4);
    if (!WebPDecodeRGBAInto(data, size, rgba.data(), rgba.size(), features.width * 4)) {
        *error = "the WebP picture could not be decoded";
        return false;
    }
    LayOverWhite(rgba.data(), pixels, image->pixels.data());
    return true;
}

}  // namespace

const char* PictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Jpeg:
            return "JPEG";
        case PictureFormat::Png:
            return "PNG";
        case PictureFormat::Webp:
            return "WebP";
        case PictureFormat::Unknown:
            break;
    }
    return "unknown";
}

PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size) {
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return PictureFormat::Jpeg;
    static const std::uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0) return PictureFormat::Png;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return PictureFormat::Webp;
    return PictureFormat::Unknown;
}

bool ReadJpegFrame(const std::uint8_t* data, std::size_t size, JpegFrame* frame) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return false;
        int marker = data[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false;  // end of image or scan before any frame
        std::size_t length = (std::size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (length < 2 || pos + 2 + length > size) return false;
        bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (length < 8) return false;
            const std::uint8_t* p = data + pos + 4;
            frame->marker = marker;
            frame->precision = p[0];
            frame->height = (p[1] << 8) | p[2];
            frame->width = (p[3] << 8) | p[4];
            frame->components = p[5];
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

bool DecodePicture(const std::uint8_t* data, std::size_t size, RgbImage* image,
                   std::string* error) {
    switch (DetectPictureFormat(data, size)) {
        case PictureFormat::Jpeg:
            return DecodeJpeg(data, size, image, error);
        case PictureFormat::Png:
            return DecodePng(data, size, image, error);
        case PictureFormat::Webp:
            return DecodeWebp(data, size, image, error);
        case PictureFormat::Unknown:
            break;
    }
    *error = size == 0 ? "the file is empty" : "not a JPEG, PNG or WebP picture";
    return false;
}

RgbImage ScaleArea(const RgbImage& source, int width, int height) {
    const GammaTables& gamma = Gamma();
    const AxisWeights across = ComputeAxis(source.width, width);
    const AxisWeights down = ComputeAxis(source.height, height);

    // Horizontal pass, in linear light: every source row to `width` pixels.
    std::vector<float> rows(std::size_t(width) * source.height * 3);
    std::vector<float> line(std::size_t(source.width) * 3);
    for (int y = 0; y < source.height; ++y) {
        const std::uint8_t* in = source.pixels.data() + std::size_t(y) * source.width * 3;
        for (std::size_t k = 0; k < line.size(); ++k) line[k] = gamma.toLinear[in[k]];
        float* out = rows.data() + std::size_t(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0;
            const float* w = across.weights.data() + across.offset[x];
            const float* px = line.data() + std::size_t(across.first[x]) * 3;
            for (int k = 0; k < across.count[x]; ++k, px += 3) {
                r += w[k] * px[0];
                g += w[k] * px[1];
                b += w[k] * px[2];
            }
            out[3 * x] = r;
            out[3 * x + 1] = g;
            out[3 * x + 2] = b;
        }
    }

    // Vertical pass, then back to sRGB.
    RgbImage result;
    result.width = width;
    result.height = height;
    result.pixels.resize(std::size_t(width) * height * 3);
    std::vector<float> sum(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const float* w = down.weights.data() + down.offset[y];
        for (int k = 0; k < down.count[y]; ++k) {
            const float* row = rows.data() + std::size_t(down.first[y] + k) * width * 3;
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += w[k] * row[i];
        }
        std::uint8_t* out = result.pixels.data() + std::size_t(y) * width * 3;
        for (std::size_t i = 0; i < sum.size(); ++i) out[i] = gamma.Encode(sum[i]);
    }
    return result;
}

bool EncodeBaselineJpeg(const RgbImage& image, int quality, std::vector<std::uint8_t>* out,
                        std::string* error) {
    TjHandle tj(tjInitCompress());
    if (!tj) {
        *error = "the JPEG encoder could not be started";
        return false;
    }
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // No TJFLAG_PROGRESSIVE: the handheld's decoder reads baseline files.
    int rc = tjCompress2(tj.get(), image.pixels.data(), image.width, 0, image.height, TJPF_RGB,
                         &buffer, &size, TJSAMP_420, quality, TJFLAG_ACCURATEDCT);
    std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(
        buffer, [](unsigned char* p) { tjFree(p); });
    if (rc != 0) {
        *error = std::string("the JPEG could not be encoded: ") + tjGetErrorStr2(tj.get());
        return false;
    }
    out->assign(buffer, buffer + size);
    return true;
}

ConvertedPicture ConvertPicture(const std::uint8_t* data, std::size_t size, int maxWidth) {
    ConvertedPicture result;
    result.source = DetectPictureFormat(data, size);
    if (result.source == PictureFormat::Jpeg) {
        JpegFrame frame;
        if (ReadJpegFrame(data, size, &frame) && frame.marker == 0xC0 && frame.precision == 8 &&
            (frame.components == 1 || frame.components == 3) && frame.width > 0 &&
            frame.height > 0 && frame.width <= maxWidth && frame.height <= PROGRAM_MAX_SIDE &&
            (long long)frame.width * frame.height <= PROGRAM_MAX_PIXELS && size >= 2 &&
            data[size - 2] == 0xFF &&
            data[size - 1] == 0xD9) {
            // Check that the whole file decodes before keeping it unchanged.
            RgbImage probe;
            if (!DecodePicture(data, size, &probe, &result.error)) {
                result.damaged = true;
                return result;
            }
            result.sourceWidth = result.width = frame.width;
            result.sourceHeight = result.height = frame.height;
            result.jpeg.assign(data, data + size);
            result.ok = true;
            return result;
        }
    }
    RgbImage image;
    if (!DecodePicture(data, size, &image, &result.error)) {
        result.damaged = result.source == PictureFormat::Jpeg &&
                         (result.error.rfind("the JPEG is damaged", 0) == 0 ||
                          result.error.rfind("the JPEG file does not end", 0) == 0);
        return result;
    }
    result.sourceWidth = image.width;
    result.sourceHeight = image.height;
    int width = image.width, height = image.height;
    if (width > maxWidth) {
        height = std::max(1, int(std::lround(double(height) * maxWidth / width)));
        width = maxWidth;
    }
    if (height > PROGRAM_MAX_SIDE || (long long)width * height > PROGRAM_MAX_PIXELS) {
        const double factor =
            std::min(double(PROGRAM_MAX_SIDE) / height,
                     std::sqrt(double(PROGRAM_MAX_PIXELS) / (double(width) * height)));
        width = int(std::floor(width * factor));
        height = int(std::floor(height * factor));
        if (width < 1 || height < 1) {
            result.error = "the picture is " + std::to_string(image.width) + " x " +
                           std::to_string(image.height) +
                           ", too long to fit the program's limits (4096 pixels a side)";
            return result;
        }
        result.limited = true;
    }
    if (width != image.width || height != image.height) {
        image = ScaleArea(image, width, height);
        result.scaled = true;
    }
    result.width = image.width;
    result.height = image.height;
    result.reencoded = true;
    if (!EncodeBaselineJpeg(image, PICTURE_JPEG_QUALITY, &result.jpeg, &result.error))
        return result;
    result.ok = true;
    return result;
}
