/*
 * Rasterises SVG files with librsvg onto Cairo ARGB32 surfaces, then either maps each pixel to a
 * palette index through a caching Quantiser or packs it as a straight-alpha 32-bit icon word.
 * RenderSvg and MakeStandInPicture both draw their colours through the same Quantiser, so its
 * cache fills across every picture that shares it. Each failure frees the handle and surface it
 * holds before throwing PackerError, and GErrorText frees any GError as it leaves scope.
 */
#include "PackerRender.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Perceptual weighting of red, green and blue ("redmean").
int ColourDistance(Rgb a, Rgb b)
{
    // Redmean weighting, where red-heavy pairs weight red up and blue down. For (10,0,0) against
    // black, (517*100)>>8 gives 201, while a green difference of 10 gives 400.
    const int rmean = (a[0] + b[0]) / 2;
    const int dr = a[0] - b[0];
    const int dg = a[1] - b[1];
    const int db = a[2] - b[2];
    return (((512 + rmean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rmean) * db * db) >> 8);
}

// Owns the GError that librsvg fills in and frees it on scope exit, including when a PackerError
// is thrown.
struct GErrorText {
    GError* error = nullptr;
    ~GErrorText()
    {
        if (error) g_error_free(error);
    }
    std::string Text() const { return error ? error->message : "unknown error"; }
};

}  // namespace

// One int16 slot per 24-bit colour (16,777,216 entries), with -1 marking a colour not yet looked
// up.
Quantiser::Quantiser(const std::vector<Rgb>& palette) : Palette(palette), Cache(size_t{1} << 24, -1) {}

uint8_t Quantiser::Nearest(Rgb colour)
{
    // Packs R, G and B into a 24-bit index, so (1,2,3) becomes 0x010203.
    const size_t key = size_t{colour[0]} << 16 | size_t{colour[1]} << 8 | colour[2];
    if (Cache[key] >= 0) return static_cast<uint8_t>(Cache[key]);
    int best = 0;
    int bestDistance = INT32_MAX;
    // Only indices 0 to 254 are searched, and a tie keeps the lower index because the test is
    // strict.
    for (int i = 0; i < 255; ++i) {
        const int d = ColourDistance(colour, Palette[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    Cache[key] = static_cast<int16_t>(best);
    return static_cast<uint8_t>(best);
}

IndexedPicture RenderSvg(const std::string& path, Quantiser& quantiser)
{
    GErrorText failure;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &failure.error);
    if (!handle) throw PackerError(path + ": " + failure.Text());
    double w = 0;
    double h = 0;
    // Rejects a document without a usable pixel size, since the picture dimensions come from it.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w < 1 || h < 1) {
        g_object_unref(handle);
        throw PackerError(path + ": the svg element needs a width and a height in pixels");
    }
    IndexedPicture picture;
    // Rounds to the nearest pixel, so an intrinsic width of 31.6 gives 32.
    picture.width = static_cast<int>(std::lround(w));
    picture.height = static_cast<int>(std::lround(h));
    if (picture.width > 8192 || picture.height > 8192) {
        g_object_unref(handle);
        throw PackerError(path + ": larger than the loader's limit of 8192 pixels a side");
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    // The viewport equals the surface, so the document is drawn at its own size.
    const RsvgRectangle viewport{0, 0, double(picture.width), double(picture.height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure.error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn) {
        cairo_surface_destroy(surface);
        throw PackerError(path + ": " + failure.Text());
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are addressed by stride, which can exceed width*4. Each native-endian uint32 reads
        // as 0xAARRGGBB.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t argb = row[x];
            const uint32_t a = argb >> 24;
            uint8_t index = kTransparentIndex;
            // Only pixels at least half opaque are coloured, which also keeps a from being zero in
            // the division below.
            if (a >= 128) {
                // Cairo stores premultiplied colour.
                auto channel = [&](int shift) { return uint8_t(std::min<uint32_t>(255, (((argb >> shift) & 0xFF) * 255 + a / 2) / a)); };
                index = quantiser.Nearest(Rgb{channel(16), channel(8), channel(0)});
            }
            picture.pixels[static_cast<size_t>(y) * picture.width + x] = index;
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

IndexedPicture MakeStandInPicture(Quantiser& quantiser)
{
    // Magenta with a black cross and border inside a transparent margin:
    // unmistakable on screen, and it exercises masks and cropping.
    IndexedPicture p;
    p.width = 48;
    p.height = 48;
    // The 4-pixel outer margin stays transparent, because the loops only cover 4 to 43.
    p.pixels.assign(48 * 48, kTransparentIndex);
    const uint8_t magenta = quantiser.Nearest(Rgb{255, 0, 255});
    for (int y = 4; y < 44; ++y) {
        for (int x = 4; x < 44; ++x) {
            // The border is 2 pixels wide, at 4-5 and 42-43 on each axis.
            const bool edge = x < 6 || x >= 42 || y < 6 || y >= 42;
            // The two diagonals are 3 pixels wide: |x-y|<2 runs along x=y, and |x+y-47|<2 runs
            // along x+y=47.
            const bool cross = std::abs(x - y) < 2 || std::abs(x + y - 47) < 2;
            p.pixels[static_cast<size_t>(y) * 48 + x] = edge || cross ? 0 : magenta;
        }
    }
    return p;
}

std::vector<uint32_t> RenderWindowIcon(const std::string& path, const std::vector<int>& sizes)
{
    GErrorText failure;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &failure.error);
    if (!handle) throw PackerError(path + ": " + failure.Text());
    std::vector<uint32_t> icon;
    for (int size : sizes) {
        // A size is checked inside the loop, so a bad size found after earlier ones have been
        // appended still frees the handle and throws.
        if (size < 1 || size > 512) {
            g_object_unref(handle);
            throw PackerError("an icon size must be 1 to 512 pixels");
        }
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, double(size), double(size)};
        const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure.error);
        cairo_destroy(cr);
        if (!drawn) {
            cairo_surface_destroy(surface);
            g_object_unref(handle);
            throw PackerError(path + ": " + failure.Text());
        }
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Each entry is laid out as width and height followed by size*size pixels, so a 16 and a
        // 32 give 2+256+2+1024 words.
        icon.push_back(uint32_t(size));
        icon.push_back(uint32_t(size));
        for (int y = 0; y < size; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < size; ++x) {
                const uint32_t argb = row[x];
                const uint32_t a = argb >> 24;
                // Cairo stores premultiplied colour; the icon wants it straight.
                auto channel = [&](int shift) {
                    // Fully transparent pixels become 0 rather than dividing by zero.
                    return a == 0 ? 0u : std::min<uint32_t>(255, (((argb >> shift) & 0xFF) * 255 + a / 2) / a);
                };
                icon.push_back(a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0));
            }
        }
        cairo_surface_destroy(surface);
    }
    g_object_unref(handle);
    return icon;
}
