#include "gendata/sprites.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace gendata {

namespace {

using vexo::Pixel;

enum class Creature : uint8_t { Fish, Pet, Alien };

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

// A creature facing left: an oval body with a lighter belly and a darker
// rim, a forked tail on the right, a fin on the back, and an eye (a white
// disc round a dark square of an eighth of the cell) near the head. Pets
// wear stripes, aliens horns on the head and teeth in the mouth.
Pixel creature(Creature kind, Pixel body, double w, double h, double x, double y) {
    const Pixel clear{};
    const double cx = w / 2.0, cy = h / 2.0;
    const double eye = std::max(1.0, std::floor(std::min(w, h) / 8.0));
    const double eye_x = std::floor(cx - w / 6.0 - eye), eye_y = std::floor(cy - h / 8.0);
    if (x >= eye_x && x < eye_x + eye && y >= eye_y && y < eye_y + eye) return Pixel{30, 30, 30, 255};
    const double ecx = eye_x + eye / 2.0, ecy = eye_y + eye / 2.0;
    const double sclera = eye * 0.95;
    if ((x - ecx) * (x - ecx) + (y - ecy) * (y - ecy) <= sclera * sclera) return Pixel{250, 250, 250, 255};

    const double bx = cx - 0.05 * w, rx = 0.34 * w, ry = 0.27 * h;
    const double ex = (x - bx) / rx, ey = (y - cy) / ry;
    const double e = ex * ex + ey * ey;
    if (e <= 1.0) {
        // The mouth: a dark notch at the front, with teeth for aliens.
        const double front = bx - rx;
        if (x < front + 0.12 * w && std::abs(y - (cy + 0.08 * h)) < std::max(1.0, 0.02 * h)) {
            return scaled(body, 2, 5);
        }
        if (kind == Creature::Alien && x < front + 0.14 * w && y > cy + 0.08 * h && y < cy + 0.14 * h &&
            static_cast<int>(x / std::max(2.0, w / 40.0)) % 2 == 0) {
            return Pixel{250, 250, 250, 255};
        }
        if (e > 0.82) return scaled(body, 3, 5);
        if (kind == Creature::Pet && static_cast<int>((x - bx + rx) / (0.12 * w)) % 2 == 1 && x > bx) {
            return scaled(body, 4, 5);
        }
        return y > cy + 0.1 * h ? lighter(body) : body;
    }
    // The tail, a fan from the back of the body.
    const double t0 = bx + rx * 0.8, t1 = cx + 0.46 * w;
    if (x >= t0 && x <= t1) {
        const double f = (x - t0) / (t1 - t0);
        const double half = 0.06 * h + f * 0.26 * h;
        const double notch = f > 0.6 ? (f - 0.6) * 0.35 * h : -1.0;
        const double d = std::abs(y - cy);
        if (d <= half && d >= notch) return scaled(body, 3, 4);
    }
    // The fin on the back.
    if (in_triangle(x, y, cx - 0.16 * w, cy - ry * 0.8, cx + 0.12 * w, cy - ry * 0.85, cx + 0.08 * w,
                    cy - ry - 0.14 * h)) {
        return scaled(body, 3, 4);
    }
    if (kind == Creature::Alien) {
        // Two horns on the head.
        for (double hx : {bx - 0.22 * w, bx - 0.08 * w}) {
            if (in_triangle(x, y, hx - 0.04 * w, cy - ry * 0.7, hx + 0.04 * w, cy - ry * 0.7, hx - 0.06 * w,
                            cy - ry - 0.16 * h)) {
                return Pixel{240, 230, 200, 255};
            }
        }
    }
    return clear;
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

}  // namespace

std::optional<vexo::Pixel> sprite_cell_pixel(std::string_view id, int column, vexo::Pixel body, double w,
                                             double h, double x, double y) {
    if (id.starts_with("IMAGE_SMALL") || id.starts_with("IMAGE_HUNGRY")) {
        return creature(Creature::Fish, body, w, h, x, y);
    }
    if (id.starts_with("IMAGE_SCL_") || one_of(id, kPets)) return creature(Creature::Pet, body, w, h, x, y);
    if (one_of(id, kAliens)) return creature(Creature::Alien, body, w, h, x, y);
    if (id == "IMAGE_LASERUPGRADES") return laser_gun(column, body, w, h, x, y);
    if (id == "IMAGE_EGGPIECES") return egg_piece(column % 3, body, w, h, x, y);
    return std::nullopt;
}

}  // namespace gendata
