// The compositor: the 640 x 480 frame composed from a draw list, with its row kernels.
#include "finwhirl_app/render/render.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "render/render_detail.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// AVX2 kernels need the per-function target attribute and the CPU query used below, so they are
// built only for x86-64 with a compiler that defines __GNUC__. Whether they run is decided at run
// time in pick_kernel.
#define FINWHIRL_WIDE_KERNELS 1
#endif

namespace finwhirl::app {

namespace {

// Kept in 64 bits so that sums such as a position plus an offset, or a frame edge minus a far
// negative position, cannot overflow as they could in 32 bits.
constexpr int64_t kFrameW = FRAME_WIDTH;
constexpr int64_t kFrameH = FRAME_HEIGHT;

// x / 255, truncated, for every x up to 255 * 255.
constexpr uint32_t div255(uint32_t x) { return ((x + 1) * 257) >> 16; }

// Compares the shortcut with real division for every product of two bytes. The kernels use div255
// where put_pixel divides, so a single differing value would break their byte-for-byte agreement.
constexpr bool div255_is_exact() {
    for (uint32_t x = 0; x <= 255u * 255u; ++x) {
        if (div255(x) != x / 255) return false;
    }
    return true;
}
static_assert(div255_is_exact());

// Maps a float to a key whose unsigned order is the total order of floats:
// negative NaNs, -inf, ..., -0, +0, ..., +inf, positive NaNs.
uint32_t order_key(float z) {
    // A set sign bit means larger magnitudes must sort lower, so all bits are flipped; other
    // values only gain the top bit, which puts them above every negative. For example -1.0
    // (0xBF800000) becomes 0x407FFFFF and 1.0 (0x3F800000) becomes 0xBF800000.
    const uint32_t bits = std::bit_cast<uint32_t>(z);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

std::vector<DrawEntry> sorted_draw_entries(const DrawList& list) {
    std::vector<DrawEntry> entries = collect_draw_items(list.sprites, list.bitmaps);
    // The sort must be stable: items with the same z keep the order of collect_draw_items, so
    // sprites come before bitmaps and each kind keeps its list order. Comparing keys instead of
    // the floats gives NaN a fixed place, where a plain < would break the ordering that the sort
    // requires.
    std::stable_sort(entries.begin(), entries.end(), [](const DrawEntry& a, const DrawEntry& b) {
        return order_key(a.z) < order_key(b.z);
    });
    return entries;
}

// Resets the frame to opaque black whatever size or content it had. The alpha of 255 matters
// later, because the kernels skip fully transparent pixels without writing their alpha.
void clear_frame(vexo::PixelImage& frame) {
    frame.width = FRAME_WIDTH;
    frame.height = FRAME_HEIGHT;
    frame.pixels.assign(size_t(FRAME_WIDTH) * FRAME_HEIGHT, vexo::Pixel{0, 0, 0, 255});
}

vexo::PixelImage blank_frame() {
    vexo::PixelImage frame;
    clear_frame(frame);
    return frame;
}

// The drawing code indexes pixels by width and height without further checks, so an image whose
// buffer does not match them is not drawn. The product is taken in 64 bits so that large
// dimensions cannot wrap around to a matching size.
bool holds_all_pixels(const vexo::PixelImage& image) {
    return image.pixels.size() == uint64_t(image.width) * image.height;
}

// Nearest integer, halves away from zero, saturated to 32 bits; NaN gives 0.
int32_t round_position(float v) {
    if (std::isnan(v)) return 0;
    // So 2.5 becomes 3 and -2.5 becomes -3. The limits below are tested as floats before the cast,
    // since converting an out-of-range float to an integer is undefined.
    const float r = std::round(v);
    if (r >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// What a sprite item draws: the sheet image, its cell and the drawn size.
struct SpriteGeometry {
    const vexo::PixelImage* image = nullptr;
    int64_t cell_w = 0, cell_h = 0;
    int64_t left = 0, top = 0;
    int64_t draw_w = 0, draw_h = 0;
};

// Decides whether a sprite can be drawn at all; nullopt makes the compositor skip the item. The
// result holds a plain pointer to the sheet's image, so it must not outlive the sheets.
std::optional<SpriteGeometry> sprite_geometry(const SpriteItem& item, const SpriteSheets& sheets) {
    const SpriteSheet* sheet = sheets.find(item.image_id);
    if (sheet == nullptr || !sheet->sheet_image || !holds_all_pixels(*sheet->sheet_image)) {
        return std::nullopt;
    }
    // Negative indices are rejected first, as the casts would otherwise turn them into large
    // unsigned numbers. A sheet with no rows rejects every sprite here.
    if (item.column < 0 || item.row < 0 || uint32_t(item.column) >= sheet->grid_columns ||
        uint32_t(item.row) >= sheet->grid_rows) {
        return std::nullopt;
    }
    // A sheet too small for one cell draws nothing: a mirrored cell would
    // otherwise reach left of its image.
    if (sheet->cell_width < 1 || sheet->cell_height < 1) return std::nullopt;
    SpriteGeometry g;
    g.image = sheet->sheet_image.get();
    g.cell_w = sheet->cell_width;
    g.cell_h = sheet->cell_height;
    g.left = int64_t(item.column) * g.cell_w;
    g.top = int64_t(item.row) * g.cell_h;
    // Without a size of its own the sprite is drawn at cell size, which lets draw_sprite read
    // source rows directly. The check that follows also keeps zero out of the later divisions by
    // draw_w and draw_h.
    g.draw_w = item.size ? item.size->width : sheet->cell_width;
    g.draw_h = item.size ? item.size->height : sheet->cell_height;
    if (g.draw_w < 1 || g.draw_h < 1) return std::nullopt;
    return g;
}

// The half-open range of offsets 0 .. length-1 whose position `at` + offset
// lies in 0 .. limit-1.
struct Span {
    int64_t begin = 0, end = 0;
    bool empty() const { return begin >= end; }
};
Span visible(int64_t at, int64_t length, int64_t limit) {
    // With a limit of 640, a length of 64 at -10 gives 10 .. 64 and at 600 gives 0 .. 40. At 700
    // the end is -60, below the begin, so the span is empty.
    return {std::max<int64_t>(0, -at), std::min<int64_t>(length, limit - at)};
}

// ---- Pixel by pixel ---------------------------------------------------------

void put_pixel(vexo::Pixel& d, vexo::Pixel s, uint32_t a, Tint tint, bool additive) {
    // The tint is applied and truncated first, then the blend is truncated on its own; merging the
    // divisions would change results. For example a source of 200 with tint 128 gives 100, and
    // alpha 128 over a frame value of 50 then gives 75, or 100 when additive.
    const uint32_t cr = s.r * uint32_t(tint.r) / 255;
    const uint32_t cg = s.g * uint32_t(tint.g) / 255;
    const uint32_t cb = s.b * uint32_t(tint.b) / 255;
    if (additive) {
        d.r = uint8_t(std::min<uint32_t>(255, d.r + cr * a / 255));
        d.g = uint8_t(std::min<uint32_t>(255, d.g + cg * a / 255));
        d.b = uint8_t(std::min<uint32_t>(255, d.b + cb * a / 255));
    } else {
        d.r = uint8_t((cr * a + d.r * (255 - a)) / 255);
        d.g = uint8_t((cg * a + d.g * (255 - a)) / 255);
        d.b = uint8_t((cb * a + d.b * (255 - a)) / 255);
    }
    d.a = 255;
}

void draw_sprite_general(vexo::PixelImage& frame, const SpriteItem& item, const SpriteGeometry& g) {
    const vexo::PixelImage& image = *g.image;
    const Span rows = visible(item.y, g.draw_h, kFrameH);
    const Span cols = visible(item.x, g.draw_w, kFrameW);
    for (int64_t r = rows.begin; r < rows.end; ++r) {
        // Nearest-cell sampling, rounded down: a cell 40 high drawn 80 high maps drawn row 5 to
        // cell row 2. Source positions outside the image are skipped, not clamped to its edge.
        const uint64_t src_row = uint64_t(g.top) + uint64_t(r) * uint64_t(g.cell_h) / uint64_t(g.draw_h);
        if (src_row >= image.height) continue;
        for (int64_t k = cols.begin; k < cols.end; ++k) {
            uint64_t offset = uint64_t(k) * uint64_t(g.cell_w) / uint64_t(g.draw_w);
            // Mirroring is applied after scaling and within the cell: in a cell 40 wide, offset 0
            // becomes 39.
            if (item.mirror) offset = uint64_t(g.cell_w) - 1 - offset;
            const uint64_t src_col = uint64_t(g.left) + offset;
            if (src_col >= image.width) continue;
            const vexo::Pixel s = image.pixels[src_row * image.width + src_col];
            // The item's alpha scales the pixel's own, and the truncated product may reach 0 for
            // faint pixels. Those leave the frame untouched, as in the kernels.
            const uint32_t a = uint32_t(s.a) * item.alpha / 255;
            if (a == 0) continue;
            put_pixel(frame.pixels[size_t((item.y + r) * kFrameW + item.x + k)], s, a, item.tint,
                      item.additive);
        }
    }
}

// Reference version of draw_bitmap: the canvas is drawn unscaled, with its top left corner at the
// rounded position. Bitmaps have no item alpha or additive mode here, so only the canvas alpha and
// the tint count.
void draw_bitmap_general(vexo::PixelImage& frame, const BitmapItem& item) {
    if (!item.canvas || !holds_all_pixels(*item.canvas)) return;
    const vexo::PixelImage& canvas = *item.canvas;
    const int64_t px = round_position(item.x);
    const int64_t py = round_position(item.y);
    const Span rows = visible(py, canvas.height, kFrameH);
    const Span cols = visible(px, canvas.width, kFrameW);
    for (int64_t j = rows.begin; j < rows.end; ++j) {
        for (int64_t i = cols.begin; i < cols.end; ++i) {
            const vexo::Pixel s = canvas.pixels[size_t(j * canvas.width + i)];
            if (s.a == 0) continue;
            put_pixel(frame.pixels[size_t((py + j) * kFrameW + px + i)], s, s.a, item.tint, false);
        }
    }
}

// ---- Row kernels ------------------------------------------------------------
//
// A kernel draws n source pixels over n frame pixels of one row: frame pixel
// i takes source pixel i, or n - 1 - i when the kernel is reversed (a
// mirrored cell at its own size). Every variant computes exactly what
// put_pixel does; a pixel whose effective alpha is 0 leaves the frame pixel as
// it is, and its alpha is already 255.

struct Shade {
    // 255 is the neutral value: div255(x * 255) gives back x, so a kernel may leave out the fade
    // or tint step without changing the result.
    uint32_t alpha = 255;
    uint32_t tint[3] = {255, 255, 255};
};

// The flags are template parameters, so each variant contains only the steps it needs and the
// pixel loop has no branches for them. Every product here is at most 255 * 255, and so is the
// blended sum, because its weights a and 255 - a add up to 255; this keeps div255 within its
// proven range.
template <bool Faded, bool Tinted, bool Additive>
inline void shade_pixel(uint8_t* d, const uint8_t* s, const Shade& sh) {
    uint32_t a = s[3];
    if constexpr (Faded) a = div255(a * sh.alpha);
    if (a == 0) return;
    for (int c = 0; c < 3; ++c) {
        uint32_t ct = s[c];
        if constexpr (Tinted) ct = div255(ct * sh.tint[c]);
        if constexpr (Additive) {
            d[c] = uint8_t(std::min<uint32_t>(255, d[c] + div255(ct * a)));
        } else {
            d[c] = uint8_t(div255(ct * a + d[c] * (255 - a)));
        }
    }
    d[3] = 255;
}

// Pixels i .. n-1 one at a time.
template <bool Faded, bool Tinted, bool Additive, bool Reversed>
inline void shade_tail(uint8_t* dst, const uint8_t* src, size_t i, size_t n, const Shade& sh) {
    // The caller passes the full n even when i starts above 0, since the reversed index counts
    // back from the end of the whole run.
    for (; i < n; ++i) {
        shade_pixel<Faded, Tinted, Additive>(dst + 4 * i, src + 4 * (Reversed ? n - 1 - i : i), sh);
    }
}

#if defined(__SSE2__)
// x / 255 in each 16-bit lane, for x up to 255 * 255.
inline __m128i div255_epu16(__m128i x) {
    // Multiplies by 0x8081 and shifts right by 16 + 7 = 23 bits in all: 254 gives 0, 255 gives 1
    // and 65025 gives 255. The high multiply must be the unsigned one, because lanes may exceed
    // 32767.
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7);
}

// Two pixels widened to 16-bit lanes R G B A R G B A.
template <bool Faded, bool Tinted, bool Additive>
inline __m128i shade_two(__m128i s, __m128i d, __m128i fade, __m128i tint) {
    // Copies each pixel's alpha into all four of its lanes. The result's own alpha lane is of no
    // interest, as shade_row overwrites it with 255.
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    if constexpr (Faded) a = div255_epu16(_mm_mullo_epi16(a, fade));
    __m128i c = s;
    if constexpr (Tinted) c = div255_epu16(_mm_mullo_epi16(s, tint));
    if constexpr (Additive) {
        // At most 510; the pack saturates to 255.
        return _mm_add_epi16(d, div255_epu16(_mm_mullo_epi16(c, a)));
    } else {
        // The two products sum to at most 255 * 255 = 65025, which still fits an unsigned 16-bit
        // lane.
        const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
        return div255_epu16(_mm_add_epi16(_mm_mullo_epi16(c, a), _mm_mullo_epi16(d, ia)));
    }
}
#endif

// Four pixels at a time with SSE2 (every x86-64 processor has it).
template <bool Faded, bool Tinted, bool Additive, bool Reversed>
void shade_row(uint8_t* dst, const uint8_t* src, size_t n, const Shade& sh) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Alpha is the last of a pixel's four bytes, hence the top byte of a little-endian 32-bit
    // lane.
    const __m128i alpha_mask = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i fade = _mm_set1_epi16(int16_t(sh.alpha));
    const int16_t tr = int16_t(sh.tint[0]), tg = int16_t(sh.tint[1]), tb = int16_t(sh.tint[2]);
    // The alpha lane is multiplied by 255, which leaves it unchanged.
    const __m128i tint = _mm_setr_epi16(tr, tg, tb, 255, tr, tg, tb, 255);
    for (; i + 4 <= n; i += 4) {
        __m128i s;
        if constexpr (Reversed) {
            // Loads the mirrored group and then flips it: with n = 10 and i = 0 it reads source
            // pixels 6 .. 9 and the shuffle turns them into 9, 8, 7, 6.
            s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * (n - 4 - i)));
            s = _mm_shuffle_epi32(s, 0x1B);
        } else {
            s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        }
        const __m128i sa = _mm_and_si128(s, alpha_mask);
        // Four fully transparent source pixels leave the frame as it is, so neither a load nor a
        // store of the frame is needed.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
        if constexpr (!Faded && !Tinted && !Additive) {
            // Opaque pixels without fade, tint or addition simply replace the frame's, so the
            // source is stored directly. With any of these options the colours would still have to
            // be computed.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alpha_mask)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), s);
                continue;
            }
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        const __m128i lo = shade_two<Faded, Tinted, Additive>(
            _mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), fade, tint);
        const __m128i hi = shade_two<Faded, Tinted, Additive>(
            _mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), fade, tint);
        // Transparent pixels in a mixed group are written too, but blend back to their old colour.
        // Setting alpha to 255 matches shade_pixel, since the frame's alpha is 255 already.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_mask));
    }
#endif
    // Gets the original pointers and the full n, so that the up to three remaining pixels keep
    // their index, reversed or not.
    shade_tail<Faded, Tinted, Additive, Reversed>(dst, src, i, n, sh);
}

#if defined(FINWHIRL_WIDE_KERNELS)
// The same kernels eight pixels at a time, for processors with AVX2. The
// 256-bit unpacks and packs work within each 128-bit half, so every pixel
// meets the same arithmetic as in the SSE2 kernels.
#define WIDE __attribute__((target("avx2")))

WIDE inline __m256i div255_epu16_wide(__m256i x) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

template <bool Faded, bool Tinted, bool Additive>
WIDE inline __m256i shade_four(__m256i s, __m256i d, __m256i fade, __m256i tint) {
    __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    if constexpr (Faded) a = div255_epu16_wide(_mm256_mullo_epi16(a, fade));
    __m256i c = s;
    if constexpr (Tinted) c = div255_epu16_wide(_mm256_mullo_epi16(s, tint));
    if constexpr (Additive) {
        return _mm256_add_epi16(d, div255_epu16_wide(_mm256_mullo_epi16(c, a)));
    } else {
        const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
        return div255_epu16_wide(
            _mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_mullo_epi16(d, ia)));
    }
}

// Leaves up to seven pixels to shade_row: a run of 13 takes one group of eight, one of four and
// one single pixel. When reversed, frame pixels 8 .. 12 still need sources 4 .. 0, which is why
// src is passed on unmoved with n - i = 5.
template <bool Faded, bool Tinted, bool Additive, bool Reversed>
WIDE void shade_row_wide(uint8_t* dst, const uint8_t* src, size_t n, const Shade& sh) {
    size_t i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha_mask = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i fade = _mm256_set1_epi16(int16_t(sh.alpha));
    const int16_t tr = int16_t(sh.tint[0]), tg = int16_t(sh.tint[1]), tb = int16_t(sh.tint[2]);
    const __m256i tint =
        _mm256_setr_epi16(tr, tg, tb, 255, tr, tg, tb, 255, tr, tg, tb, 255, tr, tg, tb, 255);
    // Reversing eight pixels has to cross the two 128-bit halves, which the in-lane shuffle of the
    // SSE2 kernel cannot do.
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (; i + 8 <= n; i += 8) {
        __m256i s;
        if constexpr (Reversed) {
            s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * (n - 8 - i)));
            s = _mm256_permutevar8x32_epi32(s, reverse);
        } else {
            s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        }
        const __m256i sa = _mm256_and_si256(s, alpha_mask);
        if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero))) == 0xFFFFFFFFu) continue;
        if constexpr (!Faded && !Tinted && !Additive) {
            if (uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alpha_mask))) == 0xFFFFFFFFu) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), s);
                continue;
            }
        }
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
        const __m256i lo = shade_four<Faded, Tinted, Additive>(
            _mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), fade, tint);
        const __m256i hi = shade_four<Faded, Tinted, Additive>(
            _mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), fade, tint);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                            _mm256_or_si256(_mm256_packus_epi16(lo, hi), alpha_mask));
    }
    // The last pixels: a reversed run's remaining sources lie at its start.
    shade_row<Faded, Tinted, Additive, Reversed>(dst + 4 * i, Reversed ? src : src + 4 * i, n - i, sh);
}
#undef WIDE
#endif

using RowKernel = void (*)(uint8_t*, const uint8_t*, size_t, const Shade&);

// The order of the entries is a binary count over the four flags with Reversed as the lowest bit.
// It must match the index computed in pick_kernel.
#define FINWHIRL_KERNEL_TABLE(fn)                                                              \
    {fn<false, false, false, false>, fn<false, false, false, true>,                            \
     fn<false, false, true, false>,  fn<false, false, true, true>,                             \
     fn<false, true, false, false>,  fn<false, true, false, true>,                             \
     fn<false, true, true, false>,   fn<false, true, true, true>,                              \
     fn<true, false, false, false>,  fn<true, false, false, true>,                             \
     fn<true, false, true, false>,   fn<true, false, true, true>,                              \
     fn<true, true, false, false>,   fn<true, true, false, true>,                              \
     fn<true, true, true, false>,    fn<true, true, true, true>}

bool wide_kernels_available() {
#if defined(FINWHIRL_WIDE_KERNELS)
    // The processor is asked once, at the first call, and the answer is kept for later frames.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

RowKernel pick_kernel(detail::RowKernels set, bool faded, bool tinted, bool additive, bool reversed) {
    static constexpr RowKernel baseline[16] = FINWHIRL_KERNEL_TABLE(shade_row);
    // A faded, additive sprite gives 8 + 2 = 10, the entry fn<true, false, true, false>.
    const size_t index = (faded ? 8 : 0) + (tinted ? 4 : 0) + (additive ? 2 : 0) + (reversed ? 1 : 0);
#if defined(FINWHIRL_WIDE_KERNELS)
    static constexpr RowKernel wide[16] = FINWHIRL_KERNEL_TABLE(shade_row_wide);
    // Both conditions are needed: the baseline set must stay selectable on any machine, and
    // running AVX2 code on a processor without it would fault.
    if (set == detail::RowKernels::best && wide_kernels_available()) return wide[index];
#else
    (void)set;
#endif
    return baseline[index];
}
#undef FINWHIRL_KERNEL_TABLE

Shade make_shade(uint8_t alpha, Tint tint) {
    Shade sh;
    sh.alpha = alpha;
    sh.tint[0] = tint.r;
    sh.tint[1] = tint.g;
    sh.tint[2] = tint.b;
    return sh;
}

// Does no clipping of its own, so x and y must lie inside the frame. The kernels treat the
// returned address as four bytes per pixel in the order R, G, B, A.
uint8_t* frame_at(vexo::PixelImage& frame, int64_t x, int64_t y) {
    return reinterpret_cast<uint8_t*>(frame.pixels.data() + (y * kFrameW + x));
}

// Asks for the cache lines of n pixels from p on, ahead of their use.
inline void prefetch_pixels(const vexo::Pixel* p, size_t n) {
#if defined(__SSE2__)
    const char* at = reinterpret_cast<const char*>(p);
    const char* end = reinterpret_cast<const char*>(p + n);
    for (; at < end; at += 64) _mm_prefetch(at, _MM_HINT_T0);
    // The run need not start on a cache line, so steps of 64 can miss its last line: 80 bytes
    // starting 60 into a line are touched at 60 and 124, while the end lies at 139, one line
    // further.
    _mm_prefetch(end - 1, _MM_HINT_T0);
#else
    (void)p;
    (void)n;
#endif
}

// Per-frame scratch: the source column of each drawn column and the
// gathered source pixels of one row.
struct Scratch {
    // One frame width is enough for both arrays, as visible never leaves more columns than the
    // frame has. Only the entries filled for the current sprite are meaningful; the rest may be
    // left from earlier ones.
    uint32_t columns[FRAME_WIDTH];
    vexo::Pixel row[FRAME_WIDTH];
};

// Draws the same pixels as draw_sprite_general, but settles all clipping before the row loop.
// Columns are narrowed to those inside both the frame and the image, so that the kernels can work
// on whole runs without bounds checks.
void draw_sprite(vexo::PixelImage& frame, const SpriteItem& item, const SpriteGeometry& g,
                 detail::RowKernels kernels, Scratch& scratch) {
    const vexo::PixelImage& image = *g.image;
    const uint64_t image_w = image.width;
    const uint64_t image_h = image.height;
    const Span rows = visible(item.y, g.draw_h, kFrameH);
    Span cols = visible(item.x, g.draw_w, kFrameW);
    if (rows.empty() || cols.empty() || uint64_t(g.left) >= image_w) return;

    // At cell size a drawn row is a run of the source row, reversed when
    // mirrored; otherwise each drawn column looks its source column up in a
    // table.
    enum class Columns { run, reversed_run, table };
    Columns mode = Columns::table;
    int64_t run_start = 0;  // source column of the first visible drawn column (run modes)
    if (g.draw_w == g.cell_w) {
        // offset = k, or cell_w - 1 - k when mirrored.
        if (!item.mirror) {
            mode = Columns::run;
            cols.end = std::min<int64_t>(cols.end, int64_t(image_w) - g.left);
            run_start = g.left + cols.begin;
        } else {
            mode = Columns::reversed_run;
            // source column left + cell_w - 1 - k must lie below image_w
            cols.begin = std::max<int64_t>(cols.begin, g.left + g.cell_w - int64_t(image_w));
            // For a cell 40 wide at left 80 in an image 100 wide, drawing starts at k = 20 and
            // reads column 99, the image's last, going leftwards from there.
            run_start = g.left + g.cell_w - 1 - cols.begin;
        }
        if (cols.empty()) return;
    } else {
        // offset = k * cell_w / draw_w, stepped without dividing per column.
        const uint64_t cw = uint64_t(g.cell_w), dw = uint64_t(g.draw_w);
        // The quotient and remainder are carried along as in long division. A cell 40 wide drawn
        // 60 wide steps by 0 remainder 40 and yields offsets 0, 0, 1, 2, 2. The remainder stays
        // below dw before each step, so one correction is enough.
        const uint64_t start = uint64_t(cols.begin) * cw;
        uint64_t quot = start / dw, rem = start % dw;
        const uint64_t step_quot = cw / dw, step_rem = cw % dw;
        // Source columns are monotonic in k, so the ones inside the image
        // form one run.
        int64_t first = -1, last = -1;
        for (int64_t k = cols.begin; k < cols.end; ++k) {
            const uint64_t offset = item.mirror ? cw - 1 - quot : quot;
            const uint64_t col = uint64_t(g.left) + offset;
            if (col < image_w) {
                if (first < 0) first = k;
                last = k;
            }
            // The 0 stored for a column outside the image is only a filler: such entries lie
            // before first or after last and are cut off below.
            scratch.columns[k - cols.begin] = uint32_t(col < image_w ? col : 0);
            quot += step_quot;
            rem += step_rem;
            if (rem >= dw) {
                ++quot;
                rem -= dw;
            }
        }
        if (first < 0) return;
        // Leading columns can fall outside when the sprite is mirrored. The table is then shifted
        // so that entry 0 belongs to the new cols.begin; the ranges may overlap, hence memmove.
        if (first > cols.begin) {
            std::memmove(scratch.columns, scratch.columns + (first - cols.begin),
                         size_t(last - first + 1) * sizeof(uint32_t));
        }
        cols = {first, last + 1};
    }

    // At least 1 from here on, as each empty case has returned; the table lookups at 0 and n - 1
    // depend on it.
    const size_t n = size_t(cols.end - cols.begin);
    const bool faded = item.alpha != 255;
    const bool tinted = item.tint != Tint{};
    const RowKernel kernel =
        pick_kernel(kernels, faded, tinted, item.additive, mode == Columns::reversed_run);
    const Shade shade = make_shade(item.alpha, item.tint);
    const vexo::Pixel* src_pixels = image.pixels.data();

    // src_row = top + r * cell_h / draw_h, stepped like the columns.
    const uint64_t ch = uint64_t(g.cell_h), dh = uint64_t(g.draw_h);
    const uint64_t row_start = uint64_t(rows.begin) * ch;
    uint64_t row_quot = row_start / dh, row_rem = row_start % dh;
    const uint64_t row_step_quot = ch / dh, row_step_rem = ch % dh;

    // The source columns that a drawn row reads and how many source rows lie
    // kRowsAhead drawn rows on: the rows are fetched that far ahead of their
    // use, as a cell's rows lie far apart in its sheet. (Fetching the frame's
    // rows ahead as well measured slower.)
    int64_t read_first = 0, read_count = int64_t(n);
    if (mode == Columns::run) {
        read_first = run_start;
    } else if (mode == Columns::reversed_run) {
        // A reversed run ends at its lowest column: starting at 99 with n = 20 it reads 80 .. 99.
        read_first = run_start + 1 - int64_t(n);
    } else {
        // Since the table is monotonic, its two ends are the lowest and highest columns, in either
        // order depending on the mirroring.
        read_first = std::min(scratch.columns[0], scratch.columns[n - 1]);
        read_count = int64_t(std::max(scratch.columns[0], scratch.columns[n - 1])) - read_first + 1;
    }
    constexpr int64_t kRowsAhead = 4;
    // Rounded up, so it is at least 1: a cell 40 high drawn 80 high looks 2 source rows ahead, at
    // its own height 4.
    const uint64_t rows_ahead = (kRowsAhead * ch + dh - 1) / dh;

    const uint64_t first_row = uint64_t(g.top) + row_quot;
    // Covers the first rows, which the fetch inside the loop would come too late for.
    for (uint64_t i = 0; i < rows_ahead && first_row + i < image_h; ++i) {
        prefetch_pixels(src_pixels + (first_row + i) * image_w + read_first, size_t(read_count));
    }

    // No source row can have this number, so the first row is always gathered in table mode.
    uint64_t gathered_row = std::numeric_limits<uint64_t>::max();
    uint8_t* dst = frame_at(frame, item.x + cols.begin, item.y + rows.begin);
    for (int64_t r = rows.begin; r < rows.end; ++r, dst += kFrameW * 4) {
        const uint64_t src_row = uint64_t(g.top) + row_quot;
        row_quot += row_step_quot;
        row_rem += row_step_rem;
        if (row_rem >= dh) {
            ++row_quot;
            row_rem -= dh;
        }
        if (src_row >= image_h) break;  // source rows only grow with r
        const vexo::Pixel* line = src_pixels + src_row * image_w;
        // Held at the image's last row so that the address stays within the pixels.
        const uint64_t ahead = std::min(src_row + rows_ahead, image_h - 1);
        prefetch_pixels(src_pixels + ahead * image_w + read_first, size_t(read_count));
        const vexo::Pixel* src = scratch.row;
        if (mode == Columns::run) {
            src = line + run_start;
        } else if (mode == Columns::reversed_run) {
            // The kernel expects the lowest address of the run and does the reversing itself.
            src = line + (run_start + 1 - int64_t(n));
        } else if (src_row != gathered_row) {
            // A vertically enlarged sprite repeats source rows, so the gathered pixels are reused
            // until the source row changes; at double height each gathering serves two drawn rows.
            for (size_t i = 0; i < n; ++i) scratch.row[i] = line[scratch.columns[i]];
            gathered_row = src_row;
        }
        kernel(dst, reinterpret_cast<const uint8_t*>(src), n, shade);
    }
}

void draw_bitmap(vexo::PixelImage& frame, const BitmapItem& item, detail::RowKernels kernels) {
    if (!item.canvas || !holds_all_pixels(*item.canvas)) return;
    const vexo::PixelImage& canvas = *item.canvas;
    const int64_t px = round_position(item.x);
    const int64_t py = round_position(item.y);
    const Span rows = visible(py, canvas.height, kFrameH);
    const Span cols = visible(px, canvas.width, kFrameW);
    if (rows.empty() || cols.empty()) return;
    // The fade step is left out because a bitmap has no alpha of its own; the alpha of each canvas
    // pixel still applies.
    const RowKernel kernel = pick_kernel(kernels, false, item.tint != Tint{}, false, false);
    const Shade shade = make_shade(255, item.tint);
    const size_t n = size_t(cols.end - cols.begin);
    for (int64_t j = rows.begin; j < rows.end; ++j) {
        const vexo::Pixel* src = canvas.pixels.data() + (j * int64_t(canvas.width) + cols.begin);
        kernel(frame_at(frame, px + cols.begin, py + j), reinterpret_cast<const uint8_t*>(src), n,
               shade);
    }
}

}  // namespace

// Entries refer to items by index within their own list, so the lists must stay unchanged while
// the entries are in use. Adding the sprites first is what puts them beneath bitmaps of equal z.
std::vector<DrawEntry> collect_draw_items(const std::vector<SpriteItem>& sprites,
                                          const std::vector<BitmapItem>& bitmaps) {
    std::vector<DrawEntry> entries;
    entries.reserve(sprites.size() + bitmaps.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        entries.push_back({sprites[i].z, DrawKind::sprite, uint32_t(i)});
    }
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        entries.push_back({bitmaps[i].z, DrawKind::bitmap, uint32_t(i)});
    }
    return entries;
}

vexo::PixelImage compose_frame(const DrawList& list, const SpriteSheets& sheets) {
    return detail::compose_frame_using(list, sheets, detail::RowKernels::best);
}

void compose_frame_into(const DrawList& list, const SpriteSheets& sheets, vexo::PixelImage& frame) {
    detail::compose_frame_using(list, sheets, detail::RowKernels::best, frame);
}

namespace detail {

vexo::PixelImage compose_frame_using(const DrawList& list, const SpriteSheets& sheets,
                                     RowKernels kernels) {
    vexo::PixelImage frame;
    compose_frame_using(list, sheets, kernels, frame);
    return frame;
}

// Paints from the lowest z to the highest, so later items cover or add to earlier ones. The frame
// is cleared first, so a caller may pass the same one again and its pixel storage can be reused.
void compose_frame_using(const DrawList& list, const SpriteSheets& sheets, RowKernels kernels,
                         vexo::PixelImage& frame) {
    clear_frame(frame);
    Scratch scratch;
    for (const DrawEntry& e : sorted_draw_entries(list)) {
        if (e.kind == DrawKind::sprite) {
            const SpriteItem& item = list.sprites[e.index];
            // A sprite without a usable sheet, cell or size is left out and the rest of the frame
            // is still drawn.
            if (auto g = sprite_geometry(item, sheets)) draw_sprite(frame, item, *g, kernels, scratch);
        } else {
            draw_bitmap(frame, list.bitmaps[e.index], kernels);
        }
    }
}

// Shares the sorting and sprite_geometry with the fast path, so a comparison of the two frames
// tests the clipping, scaling and blending but not those shared steps.
vexo::PixelImage compose_frame_general(const DrawList& list, const SpriteSheets& sheets) {
    vexo::PixelImage frame = blank_frame();
    for (const DrawEntry& e : sorted_draw_entries(list)) {
        if (e.kind == DrawKind::sprite) {
            const SpriteItem& item = list.sprites[e.index];
            if (auto g = sprite_geometry(item, sheets)) draw_sprite_general(frame, item, *g);
        } else {
            draw_bitmap_general(frame, list.bitmaps[e.index]);
        }
    }
    return frame;
}

}  // namespace detail

}  // namespace finwhirl::app
