// The draw lists of the level-complete and pet-selection screens.
#include "finwhirl_app/screens/between_levels_scene.hpp"

#include <algorithm>
#include <string_view>

#include "finwhirl_app/screens/between_levels_canvases.hpp"
#include "screens/scene_detail.hpp"

namespace finwhirl::app {

namespace {

using detail::sprite;

// The remainder of a division by a positive m, in 0 to m - 1 whatever the
// sign of v.
constexpr int64_t mod(int64_t v, int64_t m) { return ((v % m) + m) % m; }

BitmapItem bitmap(const SharedCanvas& canvas, float x, float y, float z, Tint tint = {}) {
    BitmapItem b;
    b.canvas = canvas;
    b.x = x;
    b.y = y;
    b.z = z;
    b.tint = tint;
    return b;
}

// The large pictures of the pets 0 to 4 and their places on the two screens.
struct LargePicture {
    std::string_view image;
    int32_t level_complete_x, level_complete_y;
    int32_t pet_select_x, pet_select_y;
};
constexpr std::array<LargePicture, 5> LARGE_PICTURES = {{
    {"IMAGE_DEVUZU", 278, 100, 280, 90},
    {"IMAGE_VARA", 278, 70, 280, 85},
    {"IMAGE_DUROR", 278, 90, 280, 90},
    {"IMAGE_ZEZOR", 278, 90, 280, 90},
    {"IMAGE_VOZO", 278, 90, 280, 90},
}};

// The small icon strips of the pets 0 to 4 on the pet grid.
constexpr std::array<std::string_view, 5> ICON_IMAGES = {
    "IMAGE_SCL_DEVUZU", "IMAGE_SCL_VARA", "IMAGE_SCL_DUROR", "IMAGE_SCL_ZEZOR", "IMAGE_SCL_VOZO"};

bool has_picture(int64_t pet) { return pet >= 0 && pet < 5; }

// The large picture's column at time t. VARA opens and closes: up 0 to 9
// and back, over 20 ticks on the level-complete screen and 18 on the pet
// selection; the others step through 10 frames, 2 ticks each.
int64_t large_column(int64_t pet, int64_t t, bool level_complete) {
    if (pet == 1 && level_complete) {
        const int64_t m = mod(t, 20);
        return m < 10 ? m : 19 - m;
    }
    if (pet == 1) {
        const int64_t m = mod(t, 18);
        return m < 10 ? m : 18 - m;
    }
    return mod(t, 20) / 2;
}

}  // namespace

vexo::Animation make_pet_icon_anim() {
    return detail::screen_animation(vexo::AnimType::loop, 2, 0, 10);
}

vexo::Animation make_vara_icon_anim() {
    return detail::screen_animation(vexo::AnimType::pingpong, 2, 0, 10);
}

const vexo::Animation& pet_icon_anim() {
    static const vexo::Animation anim = make_pet_icon_anim();
    return anim;
}

const vexo::Animation& vara_icon_anim() {
    static const vexo::Animation anim = make_vara_icon_anim();
    return anim;
}

DrawList level_complete_scene(const finwhirl::LevelCompleteState& state, const FontSet& fonts) {
    DrawList list;
    auto& sprites = list.sprites;
    const int64_t t = state.timer;
    const int64_t w = WOBBLE[static_cast<size_t>(mod(t, 32) / 4)];

    sprites.push_back(sprite("IMAGE_HATCHSCREEN", 0, 0, 0, 0, 0.0f));
    if (t <= 80) {
        const int64_t column = t >= 56 ? (t - 56) / 2 : 0;
        sprites.push_back(sprite("IMAGE_EGGCRACK1", column, 0, 258, 60 + w, 1.0f));
    } else if (t <= 139) {
        // The egg shakes by the state's two picks, drawn every step.
        const int64_t column = t >= 120 ? (t - 120) / 2 : 0;
        sprites.push_back(sprite("IMAGE_EGGCRACK2", column, 0, 258 + int64_t{state.pick4},
                                 60 + w + state.pick2, 1.0f));
    } else if (t > 140 && has_picture(state.pet)) {
        const LargePicture& p = LARGE_PICTURES[static_cast<size_t>(state.pet)];
        sprites.push_back(sprite(p.image, large_column(state.pet, t, true), 0, p.level_complete_x,
                                 p.level_complete_y, 1.0f));
    }
    sprites.push_back(sprite("IMAGE_HATCHREFLECTION", 0, 0, 240, 60, 20.0f));
    if (t >= 140 && t <= 199) {
        const int64_t d = t - 140;
        for (size_t k = 0; k < SHARD_STEPS.size(); ++k) {
            sprites.push_back(sprite("IMAGE_EGGSHARDS", static_cast<int64_t>(k), 0,
                                     268 + SHARD_STEPS[k].dx * d, 70 + SHARD_STEPS[k].dy * d, 20.1f));
        }
    }

    if (fonts.level_complete_canvases) {
        const auto& c = *fonts.level_complete_canvases;
        auto& bitmaps = list.bitmaps;
        // The name comes with the pet, the description and the active button
        // when continuing is accepted.
        bitmaps.push_back(bitmap(c[0], 0.0f, 0.0f, 5.0f));
        if (t > 140) bitmaps.push_back(bitmap(c[1], 0.0f, 0.0f, 5.1f));
        if (t > 170) bitmaps.push_back(bitmap(c[2], 0.0f, 0.0f, 5.2f));
        bitmaps.push_back(bitmap(t > 170 ? c[4] : c[3], 186.0f, 445.0f, 19.0f));
    }
    return list;
}

DrawList pet_select_scene(const finwhirl::PetSelectState& state,
                          std::optional<finwhirl::IPoint> cursor, bool left_held,
                          const FontSet& fonts) {
    DrawList list;
    auto& sprites = list.sprites;
    const int32_t steps = state.steps;

    std::optional<int32_t> hit;
    if (cursor) {
        const finwhirl::PetSlotHit h = finwhirl::pet_select_hit_test(cursor->x, cursor->y);
        if (h.hit) hit = h.slot;
    }

    for (int32_t s = 0; s < finwhirl::PET_COUNT; ++s) {
        const bool found = state.found[static_cast<size_t>(s)];
        const bool chosen = state.chosen[static_cast<size_t>(s)];
        const bool under = hit && *hit == s;
        // 0 empty, 1 found, 2 chosen, 3 found and under the cursor; held
        // over a pet the button shows pressed (2 for an unchosen pet, 1 for
        // a chosen one).
        int32_t column = 0;
        if (!found) {
            column = 0;
        } else if (!hit) {
            column = chosen ? 2 : 1;
        } else if (!chosen) {
            column = under ? (left_held ? 2 : 3) : 1;
        } else {
            column = under && left_held ? 1 : 2;
        }
        const PetSlotOrigin o = pet_slot_origin(s);
        sprites.push_back(sprite("IMAGE_PETBUTTON", column, 0, o.x, o.y, 1.0f));
        if (found && s < 5) {
            const vexo::Animation& anim = s == 1 ? vara_icon_anim() : pet_icon_anim();
            sprites.push_back(sprite(ICON_IMAGES[static_cast<size_t>(s)],
                                     vexo::animation_frame_at(anim, steps), 0, o.x + 14, o.y + 10,
                                     1.1f));
        }
    }

    for (int32_t s = 0; s < finwhirl::PET_COUNT; ++s) {
        const PetSlotOrigin o = pet_slot_origin(s);
        sprites.push_back(sprite("IMAGE_PETBUTTONRING", 0, 0, o.x, o.y, 5.1f));
        if (state.found[static_cast<size_t>(s)])
            sprites.push_back(sprite("IMAGE_PETBUTTONREFLECT", 0, 0, o.x, o.y, 5.11f));
    }

    // The picture and the description fade out over the highlight's last
    // four ticks.
    const int32_t h = state.highlight;
    const uint8_t alpha = h >= 1 && h <= 4 ? static_cast<uint8_t>(h * 51) : 255;
    if (has_picture(state.hovered)) {
        const LargePicture& p = LARGE_PICTURES[static_cast<size_t>(state.hovered)];
        SpriteItem item = sprite(p.image, large_column(state.hovered, steps, false), 0,
                                 p.pet_select_x, p.pet_select_y, 5.2f);
        item.alpha = alpha;
        sprites.push_back(item);
    }

    auto& bitmaps = list.bitmaps;
    if (fonts.pet_select_background)
        bitmaps.push_back(bitmap(fonts.pet_select_background, 0.0f, 0.0f, 5.0f));
    if (const auto it = fonts.pet_info_cache.find(state.hovered); it != fonts.pet_info_cache.end())
        bitmaps.push_back(bitmap(it->second, 0.0f, 0.0f, 5.3f, Tint{alpha, alpha, alpha}));
    const std::string label = finwhirl::more_pets_label(state).value_or(std::string());
    if (const auto it = fonts.more_pets_cache.find(label); it != fonts.more_pets_cache.end())
        bitmaps.push_back(bitmap(it->second, 0.0f, 0.0f, 5.4f));
    if (state.confirm_open && fonts.yes_no_cache && fonts.yes_no_cache->canvas)
        bitmaps.push_back(bitmap(fonts.yes_no_cache->canvas, 143.0f, 142.0f, 30.0f));
    return list;
}

}  // namespace finwhirl::app
