#include "vexo/image.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vexo {

PixelImage new_pixel_image(uint32_t width, uint32_t height) {
    PixelImage img;
    img.width = width;
    img.height = height;
    img.pixels.assign(static_cast<size_t>(width) * height, Pixel{});
    return img;
}

std::span<const uint8_t> pixel_bytes(const PixelImage& image) {
    return {reinterpret_cast<const uint8_t*>(image.pixels.data()), image.pixels.size() * 4};
}

namespace {

// Every coordinate below is 64-bit: positions and sizes come from callers'
// 32-bit values, and their sums (x + width, x + j, ...) must not overflow.

// A half-open area: columns left .. right-1, rows top .. bottom-1.
struct Bounds {
    int64_t left, top, right, bottom;
};

Bounds rect_bounds(int64_t x, int64_t y, int64_t width, int64_t height) {
    return {x, y, x + width, y + height};
}

Bounds limit_to(const Bounds& b, const PixelImage& img) {
    return {std::max<int64_t>(b.left, 0), std::max<int64_t>(b.top, 0),
            std::min<int64_t>(b.right, img.width), std::min<int64_t>(b.bottom, img.height)};
}

// Blends n source pixels over n destination pixels. The multiplier bytes are
// mr, mg, mb; kPlain says that all three are 255 (c * 255 / 255 == c).
template <bool kPlain>
void blend_span(Pixel* d, const Pixel* s, int64_t n, uint32_t mr, uint32_t mg, uint32_t mb) {
    for (int64_t k = 0; k < n; ++k) {
        const Pixel sp = s[k];
        const uint32_t a = sp.a;
        if (a == 0) continue;
        uint32_t r = sp.r, g = sp.g, b = sp.b;
        if constexpr (!kPlain) {
            r = r * mr / 255u;
            g = g * mg / 255u;
            b = b * mb / 255u;
        }
        Pixel& dp = d[k];
        if (a == 255) {
            // (c * 255 + d * 0) / 255 == c, and the alpha becomes 255.
            dp = Pixel{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), 255};
            continue;
        }
        const uint32_t ia = 255u - a;
        dp.r = static_cast<uint8_t>((r * a + dp.r * ia) / 255u);
        dp.g = static_cast<uint8_t>((g * a + dp.g * ia) / 255u);
        dp.b = static_cast<uint8_t>((b * a + dp.b * ia) / 255u);
        dp.a = static_cast<uint8_t>(a + dp.a * ia / 255u);
    }
}

// Blends the source rectangle (sx, sy, w, h) with its top-left pixel at
// (x, y), keeping to the clip and to both images. The drawn part is worked
// out once; the rows then run without any per-pixel bounds test.
void blend_rect(PixelImage& dst, const PixelImage& src, int64_t sx, int64_t sy, int64_t w, int64_t h,
                int64_t x, int64_t y, uint32_t colour, const Bounds& clip) {
    if (w < 1 || h < 1) return;
    const Bounds c = limit_to(clip, dst);
    const int64_t src_w = src.width;
    const int64_t src_h = src.height;
    const int64_t j0 = std::max({int64_t{0}, -sx, c.left - x});
    const int64_t j1 = std::min({w, src_w - sx, c.right - x});
    const int64_t i0 = std::max({int64_t{0}, -sy, c.top - y});
    const int64_t i1 = std::min({h, src_h - sy, c.bottom - y});
    if (j0 >= j1 || i0 >= i1) return;

    const uint32_t mr = colour & 0xFFu;
    const uint32_t mg = (colour >> 8) & 0xFFu;
    const uint32_t mb = (colour >> 16) & 0xFFu;
    const bool plain = (colour & 0xFFFFFFu) == 0xFFFFFFu;
    const int64_t dst_w = dst.width;
    const int64_t n = j1 - j0;
    for (int64_t i = i0; i < i1; ++i) {
        const Pixel* s = src.pixels.data() + ((sy + i) * src_w + sx + j0);
        Pixel* d = dst.pixels.data() + ((y + i) * dst_w + x + j0);
        if (plain) {
            blend_span<true>(d, s, n, mr, mg, mb);
        } else {
            blend_span<false>(d, s, n, mr, mg, mb);
        }
    }
}

// The offsets k = 0, step, 2 * step, ... below limit of the tiles
// [origin + k, origin + k + step) that meet the visible span [lo, hi).
// Tiles outside that span would draw nothing, so they are not visited: a huge
// target costs no more than the destination it covers.
struct TileRange {
    int64_t first, end;  // k runs from first while k < end
};

TileRange tile_range(int64_t origin, int64_t step, int64_t limit, int64_t lo, int64_t hi) {
    int64_t first = 0;
    const int64_t need = lo - origin - step + 1;  // the smallest k whose tile reaches lo
    if (need > 0) first = (need + step - 1) / step * step;
    return {first, std::min(limit, hi - origin)};
}

}  // namespace

void blit_blend(PixelImage& dst, const PixelImage& src, Rect src_rect, int32_t x, int32_t y,
                uint32_t colour, Rect clip) {
    blend_rect(dst, src, src_rect.x, src_rect.y, src_rect.width, src_rect.height, x, y, colour,
               rect_bounds(clip.x, clip.y, clip.width, clip.height));
}

void draw_image_box(PixelImage& dst, const PixelImage& src, Rect target) {
    if (target.width < 1 || target.height < 1) return;
    // An empty source has nothing to draw, and its tiling step would be 0.
    if (src.width == 0 || src.height == 0) return;

    const int64_t sw = src.width, sh = src.height;
    const int64_t x = target.x, y = target.y, w = target.width, h = target.height;
    const int64_t tw = sw / 3, th = sh / 3;
    const int64_t mw = sw - 2 * tw, mh = sh - 2 * th;

    const Bounds whole = rect_bounds(x, y, w, h);
    blend_rect(dst, src, 0, 0, tw, th, x, y, kWhite, whole);
    blend_rect(dst, src, sw - tw, 0, tw, th, x + w - tw, y, kWhite, whole);
    blend_rect(dst, src, 0, sh - th, tw, th, x, y + h - th, kWhite, whole);
    blend_rect(dst, src, sw - tw, sh - th, tw, th, x + w - tw, y + h - th, kWhite, whole);

    const Bounds band_h = rect_bounds(x + tw, y, w - 2 * tw, h);
    const Bounds band_v = rect_bounds(x, y + th, w, h - 2 * th);
    const Bounds centre = rect_bounds(x + tw, y + th, w - 2 * tw, h - 2 * th);
    const Bounds vis_h = limit_to(band_h, dst);
    const Bounds vis_v = limit_to(band_v, dst);

    const TileRange cols = tile_range(x + tw, mw, w - 2 * tw, vis_h.left, vis_h.right);
    const TileRange rows = tile_range(y + th, mh, h - 2 * th, vis_v.top, vis_v.bottom);

    for (int64_t k = cols.first; k < cols.end; k += mw) {
        blend_rect(dst, src, tw, 0, mw, th, x + tw + k, y, kWhite, band_h);
        blend_rect(dst, src, tw, sh - th, mw, th, x + tw + k, y + h - th, kWhite, band_h);
    }
    for (int64_t k = rows.first; k < rows.end; k += mh) {
        blend_rect(dst, src, 0, th, tw, mh, x, y + th + k, kWhite, band_v);
        blend_rect(dst, src, sw - tw, th, tw, mh, x + w - tw, y + th + k, kWhite, band_v);
    }
    for (int64_t k = cols.first; k < cols.end; k += mw) {
        for (int64_t l = rows.first; l < rows.end; l += mh) {
            blend_rect(dst, src, tw, th, mw, mh, x + tw + k, y + th + l, kWhite, centre);
        }
    }
}

void resample_area(const PixelImage& src, PixelImage& dst, uint32_t x, uint32_t y, uint32_t width,
                   uint32_t height) {
    if (width == 0 || height == 0) return;
    const uint64_t src_w = src.width, src_h = src.height;
    const double sx = static_cast<double>(src.width) / static_cast<double>(width);
    const double sy = static_cast<double>(src.height) / static_cast<double>(height);
    // Callers keep the region inside the destination; whatever would fall
    // outside it is not written.
    const uint64_t cols = x < dst.width ? std::min<uint64_t>(width, uint64_t{dst.width} - x) : 0;
    const uint64_t rows = y < dst.height ? std::min<uint64_t>(height, uint64_t{dst.height} - y) : 0;

    for (uint64_t j = 0; j < rows; ++j) {
        const double fy0 = static_cast<double>(j) * sy;
        const double fy1 = static_cast<double>(j + 1) * sy;
        const uint64_t y0 = static_cast<uint64_t>(std::floor(fy0));
        if (y0 >= src_h || fy1 <= static_cast<double>(y0)) continue;
        for (uint64_t i = 0; i < cols; ++i) {
            const double fx0 = static_cast<double>(i) * sx;
            const double fx1 = static_cast<double>(i + 1) * sx;
            const uint64_t x0 = static_cast<uint64_t>(std::floor(fx0));
            if (x0 >= src_w || fx1 <= static_cast<double>(x0)) continue;

            double sum_r = 0, sum_g = 0, sum_b = 0, sum_a = 0, total = 0;
            for (uint64_t py = y0; py < src_h && static_cast<double>(py) < fy1; ++py) {
                const double fpy = static_cast<double>(py);
                const double wy = std::max(0.0, std::min(fpy + 1.0, fy1) - std::max(fpy, fy0));
                const Pixel* row = src.pixels.data() + py * src_w;
                for (uint64_t px = x0; px < src_w && static_cast<double>(px) < fx1; ++px) {
                    const double fpx = static_cast<double>(px);
                    const double wx = std::max(0.0, std::min(fpx + 1.0, fx1) - std::max(fpx, fx0));
                    const double wgt = wx * wy;
                    const Pixel p = row[px];
                    sum_r += wgt * p.r;
                    sum_g += wgt * p.g;
                    sum_b += wgt * p.b;
                    sum_a += wgt * p.a;
                    total += wgt;
                }
            }
            if (total == 0) continue;
            const auto average = [total](double sum) {
                return static_cast<uint32_t>(std::min(sum / total, 255.0));
            };
            const uint32_t a = average(sum_a);
            if (a == 0) continue;
            Pixel& out = dst.pixels[(y + j) * uint64_t{dst.width} + x + i];
            out.r = static_cast<uint8_t>((average(sum_r) * a) >> 8);
            out.g = static_cast<uint8_t>((average(sum_g) * a) >> 8);
            out.b = static_cast<uint8_t>((average(sum_b) * a) >> 8);
            out.a = static_cast<uint8_t>(a);
        }
    }
}

PixelImage crop_image(const PixelImage& src, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    const uint32_t w = x < src.width ? std::min(width, src.width - x) : 0;
    const uint32_t h = y < src.height ? std::min(height, src.height - y) : 0;
    PixelImage out = new_pixel_image(w, h);
    for (uint64_t r = 0; r < h; ++r) {
        const Pixel* from = src.pixels.data() + ((y + r) * uint64_t{src.width} + x);
        std::copy(from, from + w, out.pixels.data() + r * w);
    }
    return out;
}

PixelImage tile_image(const PixelImage& src, uint32_t width, uint32_t height) {
    PixelImage out = new_pixel_image(width, height);
    // An empty source has nothing to repeat: the result stays transparent.
    if (src.width == 0 || src.height == 0) return out;
    for (uint64_t j = 0; j < height; ++j) {
        const Pixel* from = src.pixels.data() + (j % src.height) * uint64_t{src.width};
        Pixel* to = out.pixels.data() + j * width;
        for (uint64_t i = 0; i < width; i += src.width) {
            const uint64_t n = std::min<uint64_t>(src.width, width - i);
            std::copy(from, from + n, to + i);
        }
    }
    return out;
}

PixelImage copy_alpha(PixelImage image, const PixelImage& mask) {
    const size_t n = std::min(image.pixels.size(), mask.pixels.size());
    for (size_t k = 0; k < n; ++k) image.pixels[k].a = mask.pixels[k].a;
    return image;
}

}  // namespace vexo
