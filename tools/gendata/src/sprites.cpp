#include "gendata/sprites.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace gendata {

namespace {

using vexo::Pixel;

constexpr std::array<std::string_view, 4> kAliens = {"IMAGE_DADI", "IMAGE_DADAZA", "IMAGE_ZOVAD",
                                                     "IMAGE_DEZIROV"};

// Sheets of the pets, in any order; the small pictures "IMAGE_SCL_..." are
// pets too.
constexpr std::array<std::string_view, 25> kPets = {
    "IMAGE_DEVUZU", "IMAGE_VARA",     "IMAGE_DUROR",     "IMAGE_ZEZOR",    "IMAGE_VOZO",
    "IMAGE_RIVEV",  "IMAGE_DARO",     "IMAGE_VEROV",     "IMAGE_VUROD",    "IMAGE_VEZEZAVOD",
    "IMAGE_ZIDIVEZ", "IMAGE_DIZIVEZA", "IMAGE_RIDOV",    "IMAGE_DERO",     "IMAGE_VAROZOD",
    "IMAGE_VUVIZO", "IMAGE_ZUZ",      "IMAGE_ZORO",      "IMAGE_RIDID",    "IMAGE_REVOVO",
    "IMAGE_ZOZIZODE", "IMAGE_REVEVEVORER", "IMAGE_ROZEZIZ", "IMAGE_ZIRAZI", "IMAGE_STARCATCHER",
};

bool one_of(std::string_view id, const auto& list) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

Pixel scaled(Pixel p, int num, int den) {
    auto c = [&](uint8_t v) { return static_cast<uint8_t>(std::min(255, v * num / den)); };
    return Pixel{c(p.r), c(p.g), c(p.b), p.a};
}

Pixel lighter(Pixel p) {
    return Pixel{static_cast<uint8_t>((p.r + 255) / 2), static_cast<uint8_t>((p.g + 255) / 2),
                 static_cast<uint8_t>((p.b + 255) / 2), p.a};
}

// Whether (x, y) lies in the triangle a, b, c.
bool in_triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
    const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
    const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
    const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// The eye of a creature facing left: a dark square of an eighth of the
// cell in a disc of the `white` colour; none outside it.
std::optional<Pixel> creature_eye(Pixel white, double w, double h, double x, double y) {
    const double cx = w / 2.0, cy = h / 2.0;
    const double eye = std::max(1.0, std::floor(std::min(w, h) / 8.0));
    const double eye_x = std::floor(cx - w / 6.0 - eye), eye_y = std::floor(cy - h / 8.0);
    if (x >= eye_x && x < eye_x + eye && y >= eye_y && y < eye_y + eye) return Pixel{30, 30, 30, 255};
    const double ecx = eye_x + eye / 2.0, ecy = eye_y + eye / 2.0, disc = eye * 0.95;
    if ((x - ecx) * (x - ecx) + (y - ecy) * (y - ecy) <= disc * disc) return white;
    return std::nullopt;
}

// A fish facing left: an oval body with a lighter belly and a darker rim, a
// mouth, a forked tail on the right, a fin on the back and an eye near the
// head. Pets wear stripes.
Pixel fish(bool stripes, Pixel body, double w, double h, double x, double y) {
    if (const auto eye = creature_eye(Pixel{250, 250, 250, 255}, w, h, x, y)) return *eye;
    const double cx = w / 2.0, cy = h / 2.0;
    const double bx = cx - 0.05 * w, rx = 0.34 * w, ry = 0.27 * h;
    const double ex = (x - bx) / rx, ey = (y - cy) / ry;
    const double e = ex * ex + ey * ey;
    if (e <= 1.0) {
        if (x < bx - rx + 0.12 * w && std::abs(y - (cy + 0.08 * h)) < std::max(1.0, 0.02 * h)) {
            return scaled(body, 2, 5);
        }
        if (e > 0.82) return scaled(body, 3, 5);
        if (stripes && x > bx && static_cast<int>((x - bx + rx) / (0.12 * w)) % 2 == 1) return scaled(body, 4, 5);
        return y > cy + 0.1 * h ? lighter(body) : body;
    }
    // The tail, a fan from the back of the body with a notch at its end.
    const double t0 = bx + rx * 0.8, t1 = cx + 0.46 * w;
    if (x >= t0 && x <= t1) {
        const double f = (x - t0) / (t1 - t0);
        const double half = 0.06 * h + f * 0.26 * h;
        const double notch = f > 0.6 ? (f - 0.6) * 0.35 * h : -1.0;
        const double d = std::abs(y - cy);
        if (d <= half && d >= notch) return scaled(body, 3, 4);
    }
    if (in_triangle(x, y, cx - 0.16 * w, cy - ry * 0.8, cx + 0.12 * w, cy - ry * 0.85, cx + 0.08 * w,
                    cy - ry - 0.14 * h)) {
        return scaled(body, 3, 4);
    }
    return Pixel{};
}

// An alien facing left: a round body with a darker rim and a lighter belly,
// an open jaw full of teeth, horns and a row of spikes on its back, a long
// tail ending in a barb, and a yellow eye.
Pixel alien(Pixel body, double w, double h, double x, double y) {
    if (const auto eye = creature_eye(Pixel{255, 220, 80, 255}, w, h, x, y)) return *eye;
    const double cx = w / 2.0, cy = h / 2.0;
    const double bx = cx - 0.04 * w, by = cy + 0.03 * h, rx = 0.33 * w, ry = 0.31 * h;
    const Pixel spike = scaled(body, 1, 2), bone{240, 230, 200, 255};
    const double ex = (x - bx) / rx, ey = (y - by) / ry;
    const double e = ex * ex + ey * ey;
    if (e <= 1.0) {
        // The jaw: a wedge cut into the front below the eye, teeth on its
        // edges.
        const double jaw_x = bx - rx * 0.3, jaw_y = by + 0.12 * h;
        const double open = (jaw_x - x) * 0.45;
        if (x < jaw_x && std::abs(y - jaw_y) < open) {
            const double tooth = std::max(2.0, w / 32.0);
            const double edge = open - std::abs(y - jaw_y);
            if (edge < tooth * 0.9 && std::fmod(x, 2.0 * tooth) < tooth) return bone;
            return Pixel{110, 20, 30, 255};
        }
        if (e > 0.78) return scaled(body, 3, 5);
        return y > by + 0.12 * h ? lighter(body) : body;
    }
    // Horns on the head, spikes along the back.
    for (double hx : {bx - 0.2 * w, bx - 0.09 * w}) {
        if (in_triangle(x, y, hx - 0.035 * w, by - ry * 0.75, hx + 0.035 * w, by - ry * 0.75, hx - 0.07 * w,
                        by - ry - 0.15 * h)) {
            return bone;
        }
    }
    for (int i = 0; i < 4; ++i) {
        const double sx = bx + (0.02 + 0.075 * i) * w;
        if (in_triangle(x, y, sx - 0.035 * w, by - ry * 0.85, sx + 0.035 * w, by - ry * 0.75 + 0.01 * h * i,
                        sx + 0.01 * w, by - ry - 0.09 * h)) {
            return spike;
        }
    }
    // The tail: thinning to the right, then a barb.
    const double t0 = bx + rx * 0.9, t1 = cx + 0.4 * w;
    if (x >= t0 && x <= t1 && std::abs(y - by) <= 0.07 * h * (1.0 - 0.6 * (x - t0) / (t1 - t0))) {
        return scaled(body, 3, 4);
    }
    if (in_triangle(x, y, t1 - 0.03 * w, by - 0.1 * h, t1 - 0.03 * w, by + 0.1 * h, cx + 0.49 * w, by)) {
        return spike;
    }
    return Pixel{};
}

// A laser gun seen from the side, its muzzle on the left: a barrel, a body
// and a grip, with a glow at the muzzle whose size grows with the column.
Pixel laser_gun(int column, Pixel body, double w, double h, double x, double y) {
    const double glow = 0.05 * w + 0.012 * w * column;
    const double mx = 0.18 * w, my = 0.42 * h;
    if ((x - mx) * (x - mx) + (y - my) * (y - my) <= glow * glow) return Pixel{255, 250, 160, 255};
    if (x >= 0.18 * w && x < 0.62 * w && y >= 0.36 * h && y < 0.48 * h) return scaled(body, 4, 5);
    if (x >= 0.45 * w && x < 0.88 * w && y >= 0.3 * h && y < 0.58 * h) return body;
    if (x >= 0.62 * w && x < 0.78 * w && y >= 0.58 * h && y < 0.85 * h) return scaled(body, 3, 5);
    return Pixel{};
}

// An egg whose lower part is filled in up to one, two or three thirds by
// the column; the rest of it drawn as a pale shell outline.
Pixel egg_piece(int column, Pixel body, double w, double h, double x, double y) {
    const double cx = w / 2.0, cy = h * 0.52, rx = 0.3 * w, ry = 0.4 * h;
    const double ex = (x - cx) / rx, ey = (y - cy) / ry;
    const double e = ex * ex + ey * ey * (y < cy ? 1.0 : 0.85);
    if (e > 1.0) return Pixel{};
    const double filled_from = cy + ry - 2.0 * ry * (column + 1) / 3.0;
    if (y >= filled_from) return e > 0.8 ? scaled(body, 3, 5) : body;
    return e > 0.8 ? Pixel{235, 230, 215, 255} : Pixel{};
}

// An arrow pointing up: a head over a shaft, with a darker rim.
Pixel up_arrow(Pixel body, double w, double h, double x, double y) {
    const bool head = in_triangle(x, y, w * 0.5, h * 0.05, w * 0.1, h * 0.5, w * 0.9, h * 0.5);
    const bool shaft = x >= w * 0.35 && x < w * 0.65 && y >= h * 0.45 && y < h * 0.95;
    if (!head && !shaft) return Pixel{};
    const bool inner = in_triangle(x, y, w * 0.5, h * 0.12, w * 0.2, h * 0.45, w * 0.8, h * 0.45) ||
                       (x >= w * 0.4 && x < w * 0.6 && y >= h * 0.45 && y < h * 0.9);
    return inner ? body : scaled(body, 3, 5);
}

}  // namespace

std::optional<vexo::Pixel> sprite_cell_pixel(std::string_view id, int column, vexo::Pixel body, double w,
                                             double h, double x, double y) {
    if (id.starts_with("IMAGE_SMALL") || id.starts_with("IMAGE_HUNGRY")) {
        return fish(false, body, w, h, x, y);
    }
    if (id.starts_with("IMAGE_SCL_") || one_of(id, kPets)) return fish(true, body, w, h, x, y);
    if (one_of(id, kAliens)) return alien(body, w, h, x, y);
    if (id == "IMAGE_LASERUPGRADES") return laser_gun(column, body, w, h, x, y);
    if (id == "IMAGE_EGGPIECES") return egg_piece(column % 3, body, w, h, x, y);
    if (id == "IMAGE_HELPARROW") return up_arrow(body, w, h, x, y);
    return std::nullopt;
}

}  // namespace gendata
