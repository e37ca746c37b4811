// PNG pictures in and out through libpng, as 8-bit RGBA.
#include <png.h>

#include <cstring>

#include "texture/texture.h"

// Loads a picture in libpng's two steps: the first reads only the header, so the size limits are
// checked before the pixel buffer is allocated. A size equal to a limit passes. When decoding
// fails, image already has its new size.
bool texReadPNG(const std::string& path, TexImage* image, std::string* error, int maxWidth, int maxHeight)
{
    png_image png;
    // libpng expects the structure zeroed, with its version set, before the first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = "cannot read '" + path + "': " + png.message;
        return false;
    }
    if (png.width > png_uint_32(maxWidth) || png.height > png_uint_32(maxHeight)) {
        *error = "'" + path + "' is " + std::to_string(png.width) + " by " + std::to_string(png.height) +
                 " pixels, more than the " + std::to_string(maxWidth) + " by " + std::to_string(maxHeight) +
                 " allowed";
        png_image_free(&png);
        return false;
    }
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: 3 by 2 pixels take 24 bytes.
    png.format = PNG_FORMAT_RGBA;
    image->width = int(png.width);
    image->height = int(png.height);
    image->rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        *error = "cannot decode '" + path + "': " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool texWritePNG(const std::string& path, const TexImage& image, std::string* error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    // libpng takes the buffer's size from width and height, so rgba must hold width * height * 4
    // bytes; the stride 0 means rows without padding.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        *error = "cannot write '" + path + "': " + png.message;
        return false;
    }
    return true;
}
