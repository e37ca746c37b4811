// PNG pictures through libpng: 8-bit RGBA in and out. Pictures are encoded in
// memory and written whole, so a failed write leaves no file behind.
#include <png.h>

#include <cstdio>
#include <memory>

#include "Platform/plWindow.h"

namespace {

struct plFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using plFile = std::unique_ptr<FILE, plFileCloser>;

void plAppendPNGBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void plFlushNothing(png_structp) {}

// True when every pixel's alpha is 255.
bool plOpaque(const uint8_t* rgba, size_t pixels)
{
    uint8_t all = 255;
    for (size_t i = 0; i < pixels; ++i)
        all &= rgba[i * 4 + 3];
    return all == 255;
}

}   // namespace

bool plEncodePNG(int width, int height, const uint8_t* rgba, std::vector<uint8_t>* png)
{
    png->clear();
    if (width <= 0 || height <= 0 || !rgba)
        return false;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        png->clear();
        return false;
    }
    png_set_write_fn(writer, png, plAppendPNGBytes, plFlushNothing);
    const bool opaque = plOpaque(rgba, size_t(width) * size_t(height));
    png_set_IHDR(writer, info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Fast to write, for frame dumps: one row filter for every row (the row
    // above is the best guess for rendered pictures), zlib's fastest level,
    // and a match table small enough to stay in the cache.
    png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(writer, 1);
    png_set_compression_mem_level(writer, 6);
    png_write_info(writer, info);
    if (opaque)
        png_set_filler(writer, 0, PNG_FILLER_AFTER);   // the alpha bytes are left out
    for (int y = 0; y < height; ++y)
        png_write_row(writer, rgba + size_t(y) * size_t(width) * 4);
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

bool plWriteFileBytes(const char* path, const std::vector<uint8_t>& bytes)
{
    plFile file(std::fopen(path, "wb"));
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    if (std::fclose(file.release()) == 0 && written)
        return true;
    std::remove(path);
    return false;
}

bool plWritePNG(const char* path, int width, int height, const uint8_t* rgba)
{
    std::vector<uint8_t> png;
    return plEncodePNG(width, height, rgba, &png) && plWriteFileBytes(path, png);
}

bool plReadPNG(const char* path, int* width, int* height, std::vector<uint8_t>* rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = int(image.width);
    *height = int(image.height);
    *rgba = std::move(pixels);
    return true;
}
