// The board scene: the draw list of the tank, its creatures and effects, the shop bar and its canvases.
#include "finwhirl_app/screens/scene.hpp"

#include "finwhirl_app/screens/overlays.hpp"
#include "finwhirl_app/screens/between_levels_scene.hpp"
#include "screens/scene_detail.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace finwhirl::app {

namespace {

using detail::sprite;

// Alphas are worked out in 64 bits and held to 0 to 255.
constexpr uint8_t alpha_of(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// The depth of the record at position i of a list whose first record lies at
// `base`: the product first, then the sum, both in 32-bit floats.
float depth(float base, size_t i) { return base + static_cast<float>(i) * 0.001f; }

// A 64-bit float opacity of 0 to 1 as an alpha byte.
uint8_t fade_alpha(double alpha) { return alpha_of(whole_pixel(alpha * 255.0)); }

// All shadows share this tint, and only their alpha varies with height.
constexpr Tint SHADOW_TINT{66, 48, 41};

// Mirrored when facing right; the turn, while it runs, decides alone.
bool mirror_v(double vx, double facing) { return vx > 0.0 || (vx == 0.0 && facing > 0.0); }
// The sign of the turn gives the side, and speed and facing count only when no turn is running.
bool mirror_m(int32_t turn, double vx, double facing) {
    if (turn > 0) return true;
    if (turn < 0) return false;
    return mirror_v(vx, facing);
}

// Where a shadow lies for a creature whose box top is at `by`: lower down the
// screen the nearer the creature is to the sand.
int64_t shadow_ground(int64_t by) { return 415 - (30 * std::max<int64_t>(0, 370 - by)) / 370; }

// The shadow grows as its caster rises from the sand: the growth g of each
// half-size is trunc(s x 80) and trunc(s x 40).
struct ShadowGrowth {
    // The y of the shadow's unscaled top edge.
    int64_t ground;
    // Pixels added on the left and again on the right; negative values shrink the shadow.
    int32_t g80;
    // The same for top and bottom.
    int32_t g40;
};

// For a box top of 300 the ground is 415 - 2100 / 370 = 410, so t is 1.1 and the growths are 8 and
// 4: a shadow of 96 x 48 in place of 80 x 40. At 370 t is 0.45, held to 0.9, and the shadow
// shrinks to 64 x 32.
ShadowGrowth shadow_growth(int64_t by, float extra) {
    const int64_t ground = shadow_ground(by);
    const float t = static_cast<float>(ground - by) / 100.0f;
    float s = std::min(1.3f, std::max(0.9f, t));
    // Added after the limits, so with the 0.4 that aliens pass, s runs from 1.3 to 1.7 and their
    // shadows always grow.
    if (extra != 0.0f) s = s + extra;
    s = s - 1.0f;
    return {ground, whole_pixel(s * 80.0f), whole_pixel(s * 40.0f)};
}

// Used for living aliens and for their death animations, so both pick the same strip. Kinds
// without a case of their own fall back to IMAGE_DADI.
std::string_view alien_image(int32_t kind) {
    switch (kind) {
        case 3: return "IMAGE_DADAZA";
        case 4: return "IMAGE_ZOVAD";
        case 5: return "IMAGE_DEZIROV";
        default: return "IMAGE_DADI";
    }
}

// --- The tank --------------------------------------------------------------

void push_tank(const Board& b, std::vector<SpriteItem>& out) {
    // The backdrop has the lowest depth; waves, light and mask follow in steps of 0.01, all below
    // the shop bar at 0.05.
    out.push_back(sprite("IMAGE_AQUARIUM1", 0, 0, 0, 0, 0.0f));

    // One frame for all four pieces, so that the wave moves as a whole.
    const int32_t f = vexo::animation_frame_at(wave_anim(), b.ticks);
    const struct {
        std::string_view image;
        int32_t x;
        bool mirror;
    } waves[] = {{"IMAGE_WAVESIDE", 0, false},
                 {"IMAGE_WAVE", 160, false},
                 {"IMAGE_WAVE", 320, false},
                 {"IMAGE_WAVESIDE", 480, true}};
    // The pieces stand 160 apart, and the right end is the left end's picture mirrored.
    for (const auto& w : waves) {
        SpriteItem s = sprite(w.image, 0, f, w.x, 88, 0.01f);
        s.additive = true;
        s.mirror = w.mirror;
        out.push_back(s);
    }

    constexpr uint8_t light_alpha[3] = {40, 100, 70};
    for (size_t layer = 0; layer < 3; ++layer) {
        const double o = b.light_offsets[layer];
        // Each layer is drawn twice, 640 apart, so the second copy fills the gap as the first
        // drifts right: an offset of 100 puts them at 100 and -540.
        for (const int32_t x : {whole_pixel(o), whole_pixel(o - 640.0)}) {
            SpriteItem s = sprite("IMAGE_TANKLIGHTING", 0, 0, x, 365, 0.02f);
            s.additive = true;
            s.alpha = light_alpha[layer];
            s.mirror = layer == 2;
            out.push_back(s);
        }
    }

    // Covers the same area as the light, and its higher depth puts it over the light.
    out.push_back(sprite("IMAGE_TANKMASK1", 0, 0, 0, 365, 0.03f));
}

// --- Shadows ---------------------------------------------------------------

void push_shadows(const Board& b, std::vector<SpriteItem>& out) {
    // Swimming pets cast the same kind of shadow as fish, so the three lists share one rule.
    for (const auto* list : {&b.guppies, &b.carnivores, &b.swimming_pets}) {
        for (const Creature& c : *list) {
            const ShadowGrowth g = shadow_growth(c.box_y, 0.0f);
            // Moving the corner by the growth and adding twice the growth to the size keeps the
            // centre at box_x + 40, however large the shadow gets.
            SpriteItem s = sprite("IMAGE_SHADOW", 0, 0, int64_t{c.box_x} - g.g80, g.ground - g.g40, 0.5f);
            s.size = SpriteSize{80 + 2 * g.g80, 40 + 2 * g.g40};
            s.tint = SHADOW_TINT;
            // The nearer to the sand, the darker: a box top at 50 or above on the screen gives 0,
            // 250 gives 100, and from 350 on it stays at 150.
            s.alpha = alpha_of(std::min<int64_t>(150, std::max<int64_t>(0, int64_t{c.box_y} - 50) / 2));
            out.push_back(s);
        }
    }
    for (const Alien& a : b.aliens) {
        // Matches the test in push_aliens, so an alien that is not drawn yet has no shadow either.
        if (a.arrival >= 10) continue;
        const ShadowGrowth g = shadow_growth(a.box_y, 0.4f);
        SpriteItem s =
            sprite("IMAGE_SHADOW", 0, 0, int64_t{a.box_x} + 40 - g.g80, g.ground - g.g40, 0.5f);
        // The extra 40 in x above puts the centre at box_x + 80, the middle of the alien's
        // 160-wide box.
        s.size = SpriteSize{80 + 2 * g.g80, 40 + 2 * g.g40};
        s.tint = SHADOW_TINT;
        // Halving before doubling rounds down to an even number: a box top of 101 gives 51, then
        // 25, then 50. The limit is 255, so aliens cast darker shadows than fish.
        s.alpha = alpha_of(std::min<int64_t>(255, 2 * (std::max<int64_t>(0, int64_t{a.box_y} - 50) / 2)));
        out.push_back(s);
    }
    for (const Pet& p : b.pets) {
        if (p.pet_id == 1) continue;  // VARA sits on the sand
        // These pets carry their own floor height, so the shadow keeps its natural size and only
        // fades with the pet's height.
        SpriteItem s = sprite("IMAGE_SHADOW", 0, 0, p.box_x, p.floor, 0.5f);
        s.tint = SHADOW_TINT;
        s.alpha = alpha_of(std::min<int64_t>(150, std::max<int64_t>(0, int64_t{p.box_y} - 50) / 2));
        out.push_back(s);
    }
}

// --- Remains ---------------------------------------------------------------

void push_corpses(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.corpses.size(); ++i) {
        const Corpse& c = b.corpses[i];
        // The rows follow the fish rows; stage 3 shares row 2 there, so the
        // kinds from 3 on sit one row higher (a starcatcher's, 8, in row 7).
        const int64_t row = c.kind < 3 ? c.kind : int64_t{c.kind} - 1;
        // Over its last 90 counts of life a corpse sinks one pixel for every two counts: 30 left
        // gives 30 pixels, and none left gives 45.
        const int64_t sink = c.life < 90 ? (90 - int64_t{c.life}) / 2 : 0;
        SpriteItem s = sprite("IMAGE_SMALLDIE", c.frame, row, c.box_x, int64_t{c.box_y} + sink,
                              depth(0.55f, i));
        s.mirror = c.facing_right != 0;
        // The stored opacity is a fraction, so 0.5 becomes 127.
        s.alpha = fade_alpha(c.alpha);
        out.push_back(s);
    }
}

void push_death_anims(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.death_anims.size(); ++i) {
        const DeathAnim& d = b.death_anims[i];
        // The depth is kept in a variable because the flash below is placed relative to it.
        const float z = depth(0.6f, i);
        SpriteItem s = sprite(alien_image(d.kind), d.look, 0, d.box_x, d.box_y, z);
        s.mirror = d.facing_right != 0;
        s.alpha = fade_alpha(d.alpha);
        out.push_back(s);
        // The flash shows only at high countdown values: 116 gives alpha 100, 117 gives 200, and
        // from 118 on the result is held to 255.
        if (d.countdown >= 116) {
            SpriteItem flash = s;
            flash.additive = true;
            flash.alpha = alpha_of(int64_t{d.countdown} * 100 - 11500);
            // Records in a list lie 0.001 apart, so an offset of 0.0001 puts the flash over its
            // own alien but still under the next record. Offsets within one record have to stay
            // below that step.
            flash.z = z + 0.0001f;
            out.push_back(flash);
        }
    }
}

void push_warp_ins(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.warp_ins.size(); ++i) {
        const WarpIn& w = b.warp_ins[i];
        const float z = depth(0.8f, i);
        // The column rises as the countdown falls and changes every second count: 34 gives column
        // 0, 20 gives 7 and 0 gives 17.
        const int64_t column = 17 - int64_t{w.countdown} / 2;
        out.push_back(sprite("IMAGE_WARPHOLE", column, 0, int64_t{w.x} + 20, w.y, z));
        // The glow lies over the hole and starts 20 pixels further left, but shares its column so
        // that the two stay in step.
        SpriteItem glow = sprite("IMAGE_WARPGLOW", column, 0, w.x, w.y, z + 0.0001f);
        glow.additive = true;
        out.push_back(glow);
    }
}

void push_food(const Board& b, std::vector<SpriteItem>& out) {
    for (const FoodPellet& p : b.food) {
        // Keeps the divisor at 1 or more, so pellets with no frame count, or a single frame,
        // cannot cause a division by zero.
        const int64_t frames = p.anim_frames < 2 ? 1 : p.anim_frames;
        // All pellets share one depth. The quality picks the row, as it does for the food icon on
        // the shop bar.
        out.push_back(sprite("IMAGE_FOOD", p.anim / frames, p.quality, int64_t{p.box_x} - 5,
                             int64_t{p.box_y} - 4, 1.0f));
    }
}

// --- Creatures -------------------------------------------------------------

void push_starcatchers(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.starcatchers.size(); ++i) {
        const StarcatcherRec& c = b.starcatchers[i];
        const float z = depth(1.9f, i);
        // A low value means hungry. While a gulp runs, the fed row is the base and the hungry look
        // is laid over it below.
        const int64_t row = c.hunger <= 300 && c.gulp == 0 ? 1 : 0;
        out.push_back(sprite("IMAGE_STARCATCHER", c.cell, row, c.box_x, c.box_y, z));
        if (c.gulp != 0) {
            // The hungry look fades in and out over the gulp.
            SpriteItem s = sprite("IMAGE_STARCATCHER", c.cell, 1, c.box_x, c.box_y, z + 0.0005f);
            // Five steps of 51 make 255, so a gulp of 3 gives 153 and anything from 5 up covers
            // the fed look completely. Negative values give 0.
            s.alpha = alpha_of(std::min(5, std::max(0, c.gulp)) * 51);
            out.push_back(s);
        }
    }
}

// The fish's strip: turning, eating or swimming, fed or hungry.
std::string_view fish_image(const Creature& c, bool hungry) {
    // A turn comes before eating, so a fish that eats while turning shows the turning strip.
    if (c.turn != 0) return hungry ? "IMAGE_HUNGRYTURN" : "IMAGE_SMALLTURN";
    if (c.mouth > 0) return hungry ? "IMAGE_HUNGRYEAT" : "IMAGE_SMALLEAT";
    return hungry ? "IMAGE_HUNGRYSWIM" : "IMAGE_SMALLSWIM";
}

// The fish's row by growth stage: star, crowned and carnivore follow the
// large fish's row.
int32_t fish_row(int32_t stage) {
    // Stages 2 and 3 share row 2, which is why later stages sit one row above their number. Values
    // outside 0 to 5 are held to the nearest of rows 0 to 2, so 6 also gives row 2.
    switch (stage) {
        case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        default: return std::clamp(stage, 0, 2);
    }
}

void push_fish(const Board& b, std::vector<SpriteItem>& out) {
    // The counter runs on through both lists: with five guppies the first carnivore lies at 2.005.
    // Restarting it would put fish from the two lists at the same depth.
    size_t i = 0;
    for (const auto* list : {&b.guppies, &b.carnivores}) {
        for (const Creature& c : *list) {
            const float z = depth(2.0f, i++);
            // Hunger of 300 or less shows the hungry strip, except during a gulp, when the overlay
            // below supplies it.
            const bool hungry = c.hunger <= 300 && c.gulp == 0;
            const int32_t row = fish_row(c.stage);
            const bool mirror = mirror_m(c.turn, c.vx, c.facing);
            SpriteItem s = sprite(fish_image(c, hungry), c.cell, row, c.box_x, c.box_y, z);
            s.mirror = mirror;
            out.push_back(s);
            // The overlay uses the same cell, row and mirror as the base, so the two looks line up
            // while one fades into the other.
            if (c.gulp > 0) {
                // Fades between the fed and the hungry look over the gulp.
                SpriteItem h = sprite(fish_image(c, true), c.cell, row, c.box_x, c.box_y, z + 0.0005f);
                h.mirror = mirror;
                h.alpha = alpha_of(std::min(c.gulp, 5) * 51);
                out.push_back(h);
            }
        }
    }
}

void push_aliens(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.aliens.size(); ++i) {
        const Alien& a = b.aliens[i];
        // The index still counts this alien, so the depths of the others do not depend on who is
        // arriving.
        if (a.arrival >= 10) continue;  // the warp-in shows it
        const float z = depth(2.5f, i);
        const std::string_view image = alien_image(a.kind);
        // Only kind 4 has a recoil picture; it replaces the normal row and column, and the
        // cooldown itself serves as the column.
        const bool recoiling = a.kind == 4 && a.hit_cooldown > 0;
        int32_t column = a.frame;
        int32_t row = a.turn != 0 ? 1 : 0;
        // Unlike the fish, an alien at rest (vx exactly 0) counts as facing right.
        bool mirror = a.turn > 0 || (a.turn == 0 && a.vx >= 0.0);
        if (recoiling) {
            column = a.hit_cooldown;
            row = 2;
            mirror = a.vx >= 0.0;
        }
        if (a.arrival > 0) {
            // Grows out of the middle of its 160 x 160 box.
            const int32_t grow = 16 * a.arrival;
            SpriteItem s = sprite(image, column, row, int64_t{a.box_x} + grow / 2,
                                  int64_t{a.box_y} + grow / 2, z);
            s.size = SpriteSize{160 - grow, 160 - grow};
            s.mirror = mirror;
            out.push_back(s);
            // An arriving alien gets no hit flash; that would need the reduced size as well.
            continue;
        }
        SpriteItem s = sprite(image, column, row, a.box_x, a.box_y, z);
        s.mirror = mirror;
        out.push_back(s);
        // The other kinds light up when hit: a cooldown of 4 gives alpha 100, and from 11 on it is
        // held to 255. Kind 4 is left out because its recoil row already shows the hit.
        if (a.kind != 4 && a.hit_cooldown > 0) {
            SpriteItem flash = s;
            flash.additive = true;
            flash.alpha = alpha_of(std::min<int64_t>(255, 25 * int64_t{a.hit_cooldown}));
            flash.z = z + 0.0001f;
            out.push_back(flash);
        }
    }
}

// VARA's shell: it breathes while closed, opens, shows its pearl (or the empty
// shell once the pearl is taken) and closes again.
void vara_cell(const Pet& p, int64_t& column, int64_t& row) {
    const int32_t t = p.action;
    // The breath runs down and up again: anim 0 gives column 9, 9 gives 0 and 18 gives 9.
    if (t <= 1223) {
        row = 0;
        column = std::abs(int64_t{p.anim} - 9);
    } else if (t <= 1233) {
        // Counts 1224 to 1233 step through columns 0 to 9, one column per count.
        row = 1;
        column = int64_t{t} - 1224;
    } else {
        // Open, the shell holds column 9. From 1440 to 1449 the columns run back from 9 to 0, in
        // the same row, so an empty shell also closes empty.
        row = p.pearl_taken != 0 ? 2 : 1;
        column = t >= 1440 && t <= 1449 ? 1449 - t : 9;
    }
}

void push_pets(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.pets.size(); ++i) {
        const Pet& p = b.pets[i];
        const float z = depth(2.7f, i);
        switch (p.pet_id) {
            case 7: {  // VEROV stands still on the sand or walks
                // A small tolerance on the actual speed, but the cruise speed must be exactly 0,
                // so a pet that is just setting off already counts as walking.
                const bool still = std::abs(p.vx) <= 0.01 && p.cruise == 0.0;
                out.push_back(sprite("IMAGE_VEROV", p.cell, still ? 1 : 0, p.box_x, p.box_y, z));
                break;
            }
            case 5:  // RIVEV
                out.push_back(sprite("IMAGE_RIVEV", p.cell, 0, p.box_x, p.box_y, z));
                break;
            case 1: {  // VARA
                int64_t column = 0, row = 0;
                // Both values are written on every path of vara_cell; the zeros above are only
                // starting values.
                vara_cell(p, column, row);
                out.push_back(sprite("IMAGE_VARA", column, row, p.box_x, p.box_y, z));
                break;
            }
            default: {  // DEVUZU, and VAROZOD in its shape
                // An action outranks a turn, and a turn outranks swimming.
                const int32_t row = p.action != 0 ? 2 : p.turn != 0 ? 1 : 0;
                bool mirror;
                // Only a positive action takes its side from the facing. A negative one still
                // shows row 2 but is mirrored by the turn or the movement.
                if (p.action > 0) {
                    mirror = p.facing >= 0.0;
                } else if (p.turn != 0) {
                    mirror = p.turn > 0;
                } else {
                    mirror = mirror_v(p.vx, p.facing);
                }
                SpriteItem s = sprite("IMAGE_DEVUZU", p.cell, row, p.box_x, p.box_y, z + 0.0001f);
                s.mirror = mirror;
                out.push_back(s);
                break;
            }
        }
    }
}

// The main item of a swimming pet: its image, cell and mirror by kind.
SpriteItem swimming_pet_item(const Creature& c, bool with_aliens, float z) {
    // The switch below changes only what differs by kind. The rest keeps the defaults set first:
    // the pet's cell as column, row 1 while turning and otherwise 0, and the mirror that follows
    // the turn.
    const bool turning = c.turn != 0;
    const int64_t a = c.coin_timer;     // the production timer
    const int64_t p = c.coin_interval;  // and its period
    // rule_m lets a running turn decide the side, while rule_v ignores the turn. Kinds whose
    // turning row is mirrored by the turn's direction alone use turn_right instead.
    const bool rule_m = mirror_m(c.turn, c.vx, c.facing);
    const bool rule_v = mirror_v(c.vx, c.facing);
    const bool turn_right = c.turn > 0;

    std::string_view image = "IMAGE_DARO";
    int64_t column = c.cell;
    int64_t row = turning ? 1 : 0;
    bool mirror = rule_m;

    switch (c.kind) {
        case 2:  // DUROR: rows 2 and 3 while aliens are about
            image = "IMAGE_DUROR";
            // Keeps the turning offset: swimming gives row 2 and turning row 3.
            row += with_aliens ? 2 : 0;
            break;
        case 3:  // ZEZOR: a birth shows in row 3
            image = "IMAGE_ZEZOR";
            if (turning) {
                row = 2;
                mirror = turn_right;
            } else {
                mirror = rule_v;
                // With a period of 1000, timer values up to 800 show row 0; 801 to 809 run through
                // columns 0 to 4 of row 3; 810 to 995 show row 1; then row 3 goes on at column 6
                // for 996 and reaches 9 at 999.
                if (a <= p - 200) {
                    row = 0;
                } else if (a < p - 190) {
                    row = 3;
                    column = (a - p + 200) / 2;
                } else if (a <= p - 5) {
                    row = 1;
                } else {
                    row = 3;
                    column = a - p + 10;
                }
            }
            break;
        case 5:  // VOZO: throws food when the timer runs below 0
            image = "IMAGE_VOZO";
            // While turning, the pet keeps the default row 1 even if the timer is negative.
            // Otherwise -10 to -1 map to columns 0 to 9.
            if (!turning) {
                if (a < 0) {
                    row = 2;
                    column = a + 10;
                } else {
                    row = 0;
                }
            }
            break;
        case 6:  // VUROD
            image = "IMAGE_VUROD";
            // The last 100 counts of the period switch to row 1. Before that, an active pet shows
            // row 3, but only in cells 0 to 4.
            if (turning) {
                row = 2;
            } else if (a > p - 100) {
                row = 1;
            } else {
                row = c.cell < 5 && c.active != 0 ? 3 : 0;
            }
            break;
        case 7:  // VEZEZAVOD: opens (columns 0 to 4), holds (5), closes (6 to 9)
            image = "IMAGE_VEZEZAVOD";
            // While the timer runs above 0, row 2 replaces the swimming and turning rows, but the
            // mirror still follows the turn.
            if (a > 0) {
                row = 2;
                // Tested first so that an active pet closes in its last counts: with a period of
                // 100, timer 91 gives column 5, 92 and 93 give 6, and 98 and 99 give 9.
                if (c.active != 0 && a > p - 10) {
                    column = 9 - (p - a - 1) / 2;  // closes at the end of its period
                } else if (a <= 10) {
                    // Two counts per column: 1 and 2 give 0, 9 and 10 give 4.
                    column = (a - 1) / 2;
                } else if (c.active != 0 || a <= 20) {
                    column = 5;  // held open while it attracts
                } else {
                    // An inactive pet closes soon after opening: 21 gives column 5, 22 and 23 give
                    // 6, and 29 gives 9.
                    column = 9 - (29 - a) / 2;
                }
            }
            break;
        case 16:
            // Kinds 16 to 18 differ from the default only in their image.
            image = "IMAGE_REVOVO";
            break;
        case 17:
            image = "IMAGE_ZOZIZODE";
            break;
        case 18:
            image = "IMAGE_REVEVEVORER";
            break;
        case 19: {  // ROZEZIZ: alert (row 5) before it fights
            image = "IMAGE_ROZEZIZ";
            const int32_t g = c.alert;
            // With aliens about, the alert row holds until the alert count reaches 10; then biting
            // shows row 4, and swimming or turning rows 2 and 3. Without aliens, an alert that is
            // not yet 0 keeps row 5.
            if (with_aliens) {
                if (g < 10) {
                    row = 5;
                } else {
                    row = c.mouth != 0 ? 4 : 2 + (turning ? 1 : 0);
                }
            } else {
                row = g != 0 ? 5 : turning ? 1 : 0;
            }
            // Rows 1 and 3 are the turning rows, so only there does the turn's direction decide.
            // The row must be settled before this line.
            mirror = row == 1 || row == 3 ? turn_right : rule_v;
            break;
        }
        case 20:  // ZIRAZI
            image = "IMAGE_ZIRAZI";
            // A turn hides the punch: row 2 shows only when no turn is running.
            if (turning) {
                row = 1;
                mirror = turn_right;
            } else {
                row = c.mouth > 0 ? 2 : 0;
                mirror = rule_v;
            }
            break;
        // The image, row and mirror set before the switch already describe this case.
        default:  // DARO, kinds 8 to 15 and any other
            break;
    }
    SpriteItem s = sprite(image, column, row, c.box_x, c.box_y, z);
    s.mirror = mirror;
    return s;
}

void push_swimming_pets(const Board& b, std::vector<SpriteItem>& out) {
    // Read once for the whole list, since it depends on the board and not on the pet.
    const bool with_aliens = !b.aliens.empty();
    for (size_t i = 0; i < b.swimming_pets.size(); ++i) {
        const Creature& c = b.swimming_pets[i];
        const float z = depth(2.75f, i);
        out.push_back(swimming_pet_item(c, with_aliens, z));

        // ZIRAZI's glove on its way out and back, just under the pet.
        if (c.pet_state && c.pet_state->glove_x > -200) {
            const Glove& g = *c.pet_state;
            // The distance in ticks from the middle of the throw, so both halves run through the
            // same pictures in opposite order.
            const int64_t r = std::abs(int64_t{g.glove_time} - 15);
            const bool right = g.direction == 1;
            // The front piece shows while r is below 9, that is for glove times 7 to 23. Its
            // columns are 9, 8 and 7 for r of 0, 1 and 2, and 6 for the rest.
            if (9 - r > 0) {
                SpriteItem s = sprite("IMAGE_ZIRAZI", r <= 2 ? 9 - r : 6, 2,
                                      right ? int64_t{g.glove_x} + 83 : int64_t{g.glove_x} - 3,
                                      int64_t{g.glove_y} + 2, z - 0.0004f);
                s.mirror = right;
                out.push_back(s);
            }
            // The two offsets always add up to 80, so the throws to the left and right mirror each
            // other: at r = 0 they are 100 and -20, at r = 5 they are 70 and 10. The front piece
            // follows the same rule with 83 and -3.
            SpriteItem s = sprite("IMAGE_ZIRAZI", 5, 2,
                                  int64_t{g.glove_x} + (right ? 100 - 6 * r : 6 * r - 20), g.glove_y,
                                  z - 0.0003f);
            s.mirror = right;
            out.push_back(s);
        }

        // Glow values 0 to 19 give columns 0 to 9, two counts each; from 20 on nothing is added.
        // The overlay lies on the pet's own box, whatever image the pet itself has.
        if ((c.kind == 18 || c.transforming != 0) && c.glow <= 19) {
            SpriteItem s = sprite("IMAGE_REVOVO", c.glow / 2, 2, c.box_x, c.box_y, z + 0.0005f);
            s.additive = true;
            s.tint = Tint{175, 175, 175};
            out.push_back(s);
        }
    }
}

// --- Shots and effects -----------------------------------------------------

void push_projectiles(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.projectiles.size(); ++i) {
        const Projectile& p = b.projectiles[i];
        const float z = depth(2.77f, i);
        // Kind 0 has a strip with a single row; the other kinds share IMAGE_BALLS, where the
        // variant picks the row.
        if (p.kind != 0) {
            out.push_back(sprite("IMAGE_BALLS", p.frame, p.variant, p.box_x, p.box_y, z));
        } else {
            out.push_back(sprite("IMAGE_MISSILE", p.frame, 0, p.box_x, p.box_y, z));
        }
    }
}

void push_crosshairs(const Board& b, std::vector<SpriteItem>& out) {
    for (const auto* list : {&b.guppies, &b.carnivores}) {
        for (const Creature& c : *list) {
            if (c.targeted == 0) continue;
            // Each column lasts four counts. The mark lies at the fish's box but at a depth of
            // 2.79, so it shows above fish, aliens and pets.
            SpriteItem s = sprite("IMAGE_CROSSHAIR", c.target_blink / 4, 0, c.box_x, c.box_y, 2.79f);
            s.additive = true;
            out.push_back(s);
        }
    }
}

void push_particles(const Board& b, std::vector<SpriteItem>& out) {
    // Both depend on the weapon alone, so they are read once for all shot marks.
    const LaserTint laser = laser_tint(b.weapon);
    const int32_t laser_first_row = laser_row(b.weapon);
    for (size_t i = 0; i < b.particles.size(); ++i) {
        const Particle& p = b.particles[i];
        // A waiting particle is not drawn but still counts for the depth, so the others keep
        // theirs when it appears.
        if (p.delay != 0) continue;
        const float z = depth(2.8f, i);
        // The remaining life is the alpha, so a particle stays opaque down to 255 and then fades
        // out.
        const uint8_t fade = alpha_of(p.life);
        if (p.kind == 0) {
            // The shot mark of a click: the beam, its additive glow and its core.
            SpriteItem beam = sprite("IMAGE_LASERS", p.frame, laser_first_row, p.x, p.y, z);
            beam.alpha = 100;
            beam.tint = laser.beam;
            out.push_back(beam);
            // The glow repeats the beam's cell and tint; only the blending, alpha and depth
            // differ. The beam itself keeps a steady alpha of 100 while glow and core fade.
            SpriteItem glow = beam;
            glow.additive = true;
            glow.alpha = fade;
            glow.z = z + 0.0001f;
            out.push_back(glow);
            // The core is the row right after the beam's, which is why laser_row gives even
            // numbers only.
            SpriteItem core = sprite("IMAGE_LASERS", p.frame, int64_t{laser_first_row} + 1, p.x, p.y,
                                     z + 0.0002f);
            core.additive = true;
            core.alpha = fade;
            core.tint = laser.core;
            out.push_back(core);
            continue;
        }
        std::string_view image;
        bool additive = false;
        switch (p.kind) {
            case 1: image = "IMAGE_CHOMP"; break;
            case 3: image = "IMAGE_EXPLOSION"; additive = true; break;
            case 4: image = "IMAGE_EXPLOSIONSMALL"; additive = true; break;
            case 5: image = "IMAGE_EXPLOSIONTINY"; break;
            case 6: image = "IMAGE_SMOKETINY"; break;
            case 7: image = "IMAGE_SMOKESMALL"; break;
            case 8: image = "IMAGE_SMOKEMISSILE"; break;
            // Continues the loop over the particles, so a kind without a picture adds nothing.
            default: continue;
        }
        SpriteItem s = sprite(image, p.frame, 0, p.x, p.y, z);
        s.additive = additive;
        s.alpha = fade;
        out.push_back(s);
    }
}

void push_coins(const Board& b, std::vector<SpriteItem>& out) {
    for (size_t i = 0; i < b.coins.size(); ++i) {
        const Coin& c = b.coins[i];
        const int32_t row = coin_row(c.kind);
        // Kinds without a row in IMAGE_MONEY are skipped here, which also keeps a row of -1 out of
        // the draw list.
        if (row < 0) continue;
        out.push_back(sprite("IMAGE_MONEY", c.frame, row, c.box_x, c.box_y, depth(3.0f, i)));
    }
    // A pearl lying in VARA's shell is part of VARA's picture; once clicked
    // it flies to the money display on its own.
    for (size_t i = 0; i < b.pearls_and_texts.size(); ++i) {
        const Coin& c = b.pearls_and_texts[i];
        if (c.collected == 0) continue;
        out.push_back(sprite("IMAGE_PEARL", 0, 0, c.box_x, c.box_y, depth(3.5f, i)));
    }
}

}  // namespace

vexo::Animation make_wave_anim() {
    return detail::screen_animation(vexo::AnimType::pingpong, 4, 6, 12);
}

const vexo::Animation& wave_anim() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const vexo::Animation anim = make_wave_anim();
    return anim;
}

// Returns -1 for a kind outside the table. The test for negative values must come before the cast,
// which would turn them into huge indices.
int32_t coin_row(int32_t kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(COIN_ROWS.size())) return -1;
    return COIN_ROWS[static_cast<size_t>(kind)];
}

// Weapons 3 to 12 use entries 0 to 9 of the table, so it must have at least ten. Any other weapon
// gets the fixed pair below.
LaserTint laser_tint(int32_t weapon) {
    if (weapon >= 3 && weapon <= 12) return LASER_TINTS[static_cast<size_t>(weapon - 3)];
    return LaserTint{{50, 180, 200}, {255, 255, 255}};
}

// Weapons up to 6 use rows 0 and 1, 7 to 9 use rows 2 and 3, and higher ones rows 4 and 5: first
// the beam, then the core.
int32_t laser_row(int32_t weapon) {
    if (weapon < 7) return 0;
    if (weapon <= 9) return 2;
    return 4;
}

// Adds to the list without clearing it. The base depths rise in the order of these calls, from 0
// for the backdrop to 3.5 for the pearls, so a new layer should be given both a matching place and
// a matching depth.
void board_scene(const Board& b, std::vector<SpriteItem>& sprites) {
    push_tank(b, sprites);
    push_shadows(b, sprites);
    push_corpses(b, sprites);
    push_death_anims(b, sprites);
    push_warp_ins(b, sprites);
    push_food(b, sprites);
    push_starcatchers(b, sprites);
    push_fish(b, sprites);
    push_aliens(b, sprites);
    push_pets(b, sprites);
    push_swimming_pets(b, sprites);
    push_projectiles(b, sprites);
    push_crosshairs(b, sprites);
    push_particles(b, sprites);
    push_coins(b, sprites);
    // The floating texts and rising drops of the board are not drawn.
}

// Places the one shared "Revovo" canvas at each pet marked as transforming. Without the canvas, as
// before its font is loaded, no label is drawn.
void revovo_labels(const Board& b, const std::shared_ptr<const vexo::PixelImage>& canvas,
                   std::vector<BitmapItem>& bitmaps) {
    if (!canvas) return;
    const int64_t w = canvas->width;
    const int64_t h = canvas->height;
    auto label = [&](int32_t box_x, int32_t box_y, int64_t span, int32_t charge) {
        BitmapItem item;
        item.canvas = canvas;
        // A canvas 50 wide over a box of 80 starts 15 pixels in.
        item.x = static_cast<float>(box_x + (span - w) / 2);
        // Subtracting the height fixes the lower edge at 82 below the box top, whatever the font's
        // height.
        item.y = static_cast<float>(box_y - h + 82);
        item.z = 3.9f;
        // Red while a charge is still left, green once it is used up.
        item.tint = charge > 0 ? Tint{255, 51, 51} : Tint{170, 255, 170};
        bitmaps.push_back(item);
    };
    for (const Creature& c : b.swimming_pets) {
        // Kind 16 never gets a label. Kind 15 is centred over 160 pixels instead of 80.
        if (c.transforming == 0 || c.kind == 16) continue;
        label(c.box_x, c.box_y, c.kind == 15 ? 160 : 80, c.charge);
    }
    for (const Pet& p : b.pets) {
        if (p.transforming == 0) continue;
        label(p.box_x, p.box_y, 80, p.charge);
    }
}

namespace {

// --- The shop bar --------------------------------------------------------------

constexpr Tint kLabelTint{110, 250, 110};
constexpr Tint kMoneyTint{180, 255, 90};

// The item holds the shared handle, so the pixels are not copied for each frame.
BitmapItem bitmap(const SharedCanvas& canvas, int64_t x, int64_t y, float z, Tint tint = {}) {
    BitmapItem item;
    item.canvas = canvas;
    item.x = static_cast<float>(x);
    item.y = static_cast<float>(y);
    item.z = z;
    item.tint = tint;
    return item;
}

// The x of a slot as the scene centres over it: (58 - w) / 2 from its left.
int64_t centred(int32_t slot_x, const vexo::PixelImage& canvas) {
    // A canvas 30 wide starts 14 pixels in; one 70 wide starts 6 pixels to the left of the slot
    // and sticks out equally on both sides.
    return int64_t{slot_x} + (int64_t{finwhirl::SHOP_SLOT_WIDTH} - int64_t{canvas.width}) / 2;
}

// The left x of an item's bar slot, when the item is sold on this bar.
std::optional<int32_t> slot_x(const Board& b, finwhirl::ShopItem item) {
    // The slot number is checked against the table of positions, so an item with a slot beyond it
    // is treated as having no place.
    const auto& slot = b.shop_bar.bar_slot[item];
    if (!slot || *slot >= finwhirl::SHOP_SLOT_X.size()) return std::nullopt;
    return finwhirl::SHOP_SLOT_X[*slot];
}

// Sold here and revealed.
bool on_bar(const Board& b, finwhirl::ShopItem item) {
    return b.shop_bar.bar_slot[item].has_value() && b.shop_bar.shown[item];
}

// Only looks up and never composes: a label that update_labels has not prepared comes back as
// null, and callers leave it out.
SharedCanvas cached_label(const FontSet& fonts, const std::string& key) {
    const auto it = fonts.label_cache.find(key);
    return it == fonts.label_cache.end() ? nullptr : it->second;
}

// The item under the cursor that may be bought: none while the level stands
// or the food it sells is already at its best.
finwhirl::ShopItem hovered_item(const Board& b, std::optional<finwhirl::IPoint> cursor) {
    if (!cursor) return finwhirl::NO_ITEM;
    const finwhirl::ShopItem item = finwhirl::shop_slot_at(b.shop_bar, cursor->x, cursor->y);
    // Outside the running state nothing counts as hovered, so the buttons stay in their normal
    // look while a dialog is up.
    if (item == finwhirl::NO_ITEM || b.level_state != finwhirl::LevelState::Running) {
        return finwhirl::NO_ITEM;
    }
    // The same limits that make counter_label show "MAX".
    if (item == finwhirl::ITEM_FOOD_QUANTITY && b.food_quantity > 8) return finwhirl::NO_ITEM;
    if (item == finwhirl::ITEM_FOOD_QUALITY && b.food_quality > 1) return finwhirl::NO_ITEM;
    return item;
}

// The icon of a shop item over its button, if it has one.
std::optional<SpriteItem> shop_icon(const Board& b, finwhirl::ShopItem item, int64_t x) {
    // The swimming icons move on every second tick and repeat after 20: tick 7 gives column 3,
    // tick 20 column 0 again.
    const int64_t k = (int64_t{b.ticks} / 2) % 10;
    switch (item) {
        case finwhirl::ITEM_SMALL_FISH:
            return sprite("IMAGE_SMALLSWIM", k, 0, x - 12, -15, 0.15f);
        case finwhirl::ITEM_FOOD_QUALITY:
            if (b.food_quality >= 2) return std::nullopt;
            // Shows the quality that would be bought, one above the present one.
            return sprite("IMAGE_FOOD", 0, int64_t{b.food_quality} + 1, x + 9, 6, 0.15f);
        case finwhirl::ITEM_LARGE_FISH:
            return sprite("IMAGE_SCL_RUZAZ", k, 0, x + 8, 6, 0.15f);
        case finwhirl::ITEM_WEAPON:
            // Weapon 2 gives column 0 and weapon 11 column 9; at 12 there is nothing left to buy.
            if (b.weapon >= 12) return std::nullopt;
            return sprite("IMAGE_LASERUPGRADES", int64_t{b.weapon} - 2, 0, x + 7, 6, 0.15f);
        case finwhirl::ITEM_EGG_PIECE:
            // One to three pieces give columns 0 to 2; with any other count the button stays
            // without an icon.
            if (b.egg_pieces < 1 || b.egg_pieces > 3) return std::nullopt;
            return sprite("IMAGE_EGGPIECES", int64_t{b.egg_pieces} - 1, 0, x + 7, 6, 0.15f);
        default:
            return std::nullopt;
    }
}

void push_shop_buttons(const Board& b, std::optional<finwhirl::IPoint> cursor, bool left_held,
                       std::vector<SpriteItem>& out) {
    // Found once before the loop, so at most one button can look hovered or pressed.
    const finwhirl::ShopItem hovered = hovered_item(b, cursor);
    for (int i = 0; i < finwhirl::SHOP_ITEMS; ++i) {
        const auto item = static_cast<finwhirl::ShopItem>(i);
        if (!on_bar(b, item)) continue;
        const auto x = slot_x(b, item);
        if (!x) continue;
        const int32_t f = b.shop_bar.flash[item];
        // While the flash is 7 or more, only the reflection of the slot shows. From 6 down the
        // button is there, with the hatch picture over it in columns 0, 0, 1, 1, 2 and 2, and at 0
        // the button is plain.
        if (f < 7) {
            // A held mouse button matters only for the hovered item; the others keep the normal
            // face.
            const std::string_view button = item != hovered ? "IMAGE_MENUBTNU"
                                            : left_held     ? "IMAGE_MENUBTND"
                                                            : "IMAGE_MENUBTNO";
            out.push_back(sprite(button, 0, 0, *x, 3, 0.1f));
            if (const auto icon = shop_icon(b, item, *x)) out.push_back(*icon);
            if (f > 0) {
                out.push_back(sprite("IMAGE_HATCHANIMATION", (6 - int64_t{f}) / 2, 0, *x, 3, 0.2f));
            }
        }
        out.push_back(sprite("IMAGE_MENUBUTTONREFLECTION", 0, 0, *x, 3, 0.25f));
    }
}

// Tank 1 and any number without a case of its own take the default tint.
Tint tank_tint(int32_t tank) {
    switch (tank) {
        case 2: return Tint{220, 150, 150};
        case 3: return Tint{125, 200, 215};
        case 4: return Tint{60, 180, 80};
        default: return Tint{165, 140, 80};
    }
}

// The hint line hides for 5 ticks of every 32 while it blinks.
bool hint_visible(const finwhirl::MessageLine& line) {
    // A timer that has run out hides the line whether or not it blinks. While blinking, timer 58
    // leaves 26 and still shows, whereas 59 leaves 27 and hides.
    if (line.timer <= 0) return false;
    return !(line.blink && (line.timer & 31) >= 27);
}

}  // namespace

void shop_bar_scene(const Board& b, std::optional<finwhirl::IPoint> cursor, bool left_held,
                    const FontSet& fonts, std::vector<SpriteItem>& sprites,
                    std::vector<BitmapItem>& bitmaps) {
    sprites.push_back(sprite("IMAGE_MENUBAR", 0, 0, 0, 0, 0.05f));
    push_shop_buttons(b, cursor, left_held, sprites);

    // Ten counts on and ten off: 25 leaves 5 and shows, 15 does not.
    if (b.money_flash > 0 && b.money_flash % 20 < 10) {
        sprites.push_back(sprite("IMAGE_MONEYFLASH", 0, 0, 545, 39, 0.3f));
    }
    // Worked out once, so that arrow and words belong to the same step.
    const std::optional<HelpArrowText> help = help_arrow_text(b);
    if (help) sprites.push_back(sprite("IMAGE_HELPARROW", 0, 0, help->arrow_x, 70, 0.35f));

    if (const SharedCanvas& money = fonts.money_canvas) {
        // Aligned to the right edge at 619: an amount 40 wide starts at 579, and more digits grow
        // to the left.
        bitmaps.push_back(bitmap(money, 619 - int64_t{money->width}, 36, 0.4f, kMoneyTint));
    }

    for (int i = 0; i < finwhirl::SHOP_ITEMS; ++i) {
        const auto item = static_cast<finwhirl::ShopItem>(i);
        if (!on_bar(b, item)) continue;
        const auto x = slot_x(b, item);
        // An item without a price gives an empty key, which the cache never holds, so no label is
        // placed.
        const SharedCanvas label = cached_label(fonts, counter_label(b, item));
        if (x && label) bitmaps.push_back(bitmap(label, centred(*x, *label), 44, 0.225f, kLabelTint));
    }

    if (const auto key = food_quantity_key(b)) {
        constexpr finwhirl::ShopItem food = finwhirl::ITEM_FOOD_QUANTITY;
        const auto x = slot_x(b, food);
        const SharedCanvas label = cached_label(fonts, *key);
        // The same limit as for the button itself, so the number does not show before its button
        // does. Its depth of 0.175 lies above the button at 0.1 and below the hatch picture at
        // 0.2.
        if (b.shop_bar.flash[food] <= 6 && x && label) {
            bitmaps.push_back(bitmap(label, centred(*x, *label), 8, 0.175f, kLabelTint));
        }
    }

    if (help) {
        if (const SharedCanvas first = cached_label(fonts, std::string(help->first_text))) {
            // The offsets move the stored text position to the canvas corner and are the same for
            // both lines, so the spacing set in help_arrow_text is kept.
            bitmaps.push_back(bitmap(first, int64_t{help->first_x} - 4, int64_t{help->first_y} - 15,
                                     0.375f, kLabelTint));
        }
        if (const SharedCanvas second = cached_label(fonts, std::string(help->second_text))) {
            bitmaps.push_back(bitmap(second, int64_t{help->second_x} - 4,
                                     int64_t{help->second_y} - 15, 0.375f, kLabelTint));
        }
    }

    if (fonts.status_font && fonts.tank_label_canvas) {
        BitmapItem label = bitmap(fonts.tank_label_canvas, 11, 0, 0.35f, tank_tint(b.tank));
        // The height follows the font: an ascent of 20 gives 470 - 20 - 4 = 446.
        label.y = static_cast<float>(470 - int64_t{fonts.status_font->layer.ascent}) - 4.0f;
        bitmaps.push_back(label);
    }

    // The cache keeps the last message after its time is over, so the timer has to be asked here.
    if (hint_visible(b.hint_line) && fonts.message_cache && fonts.message_cache->canvas) {
        bitmaps.push_back(bitmap(fonts.message_cache->canvas, 90, 445, 11.7f));
    }

    // The depths set which one wins when several are up: the hint at 11.7, the dialog at 12 and
    // the chooser at 12.5 on top.
    if (fonts.board_dialog_state != 255 && fonts.board_dialog_canvas) {
        bitmaps.push_back(
            bitmap(fonts.board_dialog_canvas, BOARD_DIALOG_X, BOARD_DIALOG_Y, 12.0f));
    }

    revovo_labels(b, fonts.revovo_canvas, bitmaps);

    // The test on the state is needed because the cache still holds the last chooser after it
    // closes.
    if (b.chooser_state != 2 && fonts.chooser_cache && fonts.chooser_cache->canvas) {
        bitmaps.push_back(bitmap(fonts.chooser_cache->canvas, 0, 0, 12.5f));
    }
}

DrawList build_scene(const finwhirl::GameFlow& flow, std::optional<finwhirl::IPoint> cursor,
                     bool left_held, FontSet& fonts, const ImageBank& images) {
    // Must come first: the scenes below only place canvases that are already in the font set, so a
    // label composed later would be missing from this frame.
    build_overlay(fonts, flow, images);
    DrawList list;
    switch (flow.mode) {
        case finwhirl::FlowMode::Playing:
            if (const auto* board = std::get_if<Board>(&flow.screen)) {
                // Both calls add to the same sprite list, and the shop bar also needs the canvases
                // prepared above. The bar's sprites lie at 0.05 to 0.35, below the shadows and
                // creatures of the tank.
                board_scene(*board, list.sprites);
                shop_bar_scene(*board, cursor, left_held, fonts, list.sprites, list.bitmaps);
            }
            break;
        case finwhirl::FlowMode::LevelComplete:
            if (const auto* state = std::get_if<finwhirl::LevelCompleteState>(&flow.screen)) {
                // Replaces the whole list, which is still empty here; the board's functions add to
                // it instead.
                list = level_complete_scene(*state, fonts);
            }
            break;
        case finwhirl::FlowMode::PetSelect:
            if (const auto* state = std::get_if<finwhirl::PetSelectState>(&flow.screen)) {
                list = pet_select_scene(*state, cursor, left_held, fonts);
            }
            break;
        // These modes return an empty draw list.
        case finwhirl::FlowMode::Title:
        case finwhirl::FlowMode::PreviewEnd:
            break;
    }
    return list;
}

}  // namespace finwhirl::app
