#pragma once
// The draw lists of the two screens between levels: the level-complete
// screen, on which the egg wobbles, cracks and bursts to show the pet
// found, and the pet selection with its grid of pet buttons. Both animate
// by the screen's own tick counter and place the canvases that
// compose_level_complete and compose_pet_select left in the FontSet.

#include <array>
#include <cstdint>
#include <optional>

#include "finwhirl/pixel.hpp"
#include "finwhirl/profile.hpp"
#include "finwhirl_app/render/render.hpp"
#include "finwhirl_app/render/text.hpp"
#include "vexo/anim.hpp"

namespace finwhirl::app {

// The egg's vertical wobble, one entry per 4 ticks of a 32-tick cycle.
inline constexpr std::array<int32_t, 8> WOBBLE = {0, -1, -2, -1, 0, 1, 2, 1};

// The step per tick of each of the eight egg shards, flying out from
// (268, 70) once the egg bursts.
struct ShardStep {
    int32_t dx = 0;
    int32_t dy = 0;
};
inline constexpr std::array<ShardStep, 8> SHARD_STEPS = {{
    {1, -10}, {-11, -15}, {-14, 3}, {12, -13}, {-15, 10}, {11, 5}, {13, 14}, {-1, 12},
}};

// The pet icons' timing on the pet grid: 10 frames looped, 2 ticks each;
// VARA's icon plays its 10 frames up and back down.
vexo::Animation make_pet_icon_anim();
vexo::Animation make_vara_icon_anim();

// The process-wide icon animations, made on first use (thread-safe).
const vexo::Animation& pet_icon_anim();
const vexo::Animation& vara_icon_anim();

// The level-complete screen at the state's timer: the hatch screen, the egg
// (or, once it has burst, the large picture of the pet found), the
// reflection, the flying shards, then the screen's canvases when the font
// set holds them: the title, the pet's name, its description and the
// "Please Wait..." or "Click Here to Continue" button.
DrawList level_complete_scene(const finwhirl::LevelCompleteState& state, const FontSet& fonts);

// The pet selection: the 24 pet buttons in their looks (empty, found,
// chosen, under the cursor, pressed) with the icons of the first five pets,
// their rings and reflections, the large picture of the hovered pet fading
// with the highlight, then the frame, the hovered pet's description, the
// more-pets label and, while it is open, the "Select More Pets?" question.
// `cursor` is absent while the pointer is outside the window.
DrawList pet_select_scene(const finwhirl::PetSelectState& state,
                          std::optional<finwhirl::IPoint> cursor, bool left_held,
                          const FontSet& fonts);

}  // namespace finwhirl::app
