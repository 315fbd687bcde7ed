#include "finwhirl/board.hpp"

namespace finwhirl {

namespace {

int32_t below(vexo::MersenneTwister& rng, uint32_t n) {
    return static_cast<int32_t>(vexo::mt_next_below(rng, n));
}

// A fish at a random place in the water: x first, then y.
Creature random_fish(Board& b) {
    const int32_t x = 20 + below(b.rng_a, 520);
    const int32_t y = 105 + below(b.rng_a, 265);
    return creature_new(x, y, b.rng_a);
}

void welcome_hint(Board& b) {
    if (b.tank == 1 && b.level == 1) {
        show_message(b.hint_line, b.hints_shown, MSG_WELCOME, false, 0);
    } else if (b.tank == 1 && b.level == 2) {
        show_message(b.hint_line, b.hints_shown, MSG_NEXT_LEVEL, false, 16);
    } else if (b.tank == 2 && b.level == 1) {
        show_message(b.hint_line, b.hints_shown, MSG_SECOND_TANK, false, 19);
    }
}

}  // namespace

Board board_new(const vexo::MersenneTwister& first, const vexo::MersenneTwister& second,
                uint32_t tank, uint32_t level, const std::vector<PetId>& pets) {
    Board b;
    b.rng_a = first;
    b.rng_b = second;
    b.tank = static_cast<int32_t>(tank);
    b.level = static_cast<int32_t>(level);
    b.shop_bar = shop_config(b.tank, b.level);

    if (b.tank == 1) {
        b.beginner = b.level == 1;
        if (b.level >= 1 && b.level <= 3) {
            b.next_alien = b.level - 1;
            b.attack_countdown = FIRST_ATTACK_TICKS[static_cast<size_t>(b.level - 1)];
        } else {
            b.next_alien = 3;
            b.attack_countdown = 3000;
        }
    } else {
        b.beginner = false;
        b.next_alien = 0;
        b.attack_countdown = 3000;
    }

    for (float& offset : b.light_offsets) offset = static_cast<float>(below(b.rng_a, 640));

    if (b.tank == 2) {
        b.attack_countdown = 3000;
        if (b.level >= 1 && b.level <= 4) {
            b.next_alien = b.level + 1;
        } else {
            b.next_alien = static_cast<int32_t>((vexo::mt_next(b.rng_a) & 1u) | 4u);
        }
    }

    const uint32_t warm_up = (vexo::mt_next(b.rng_a) & 3u) + 3u;
    for (uint32_t i = 0; i < warm_up; ++i) {
        below(b.rng_a, 22);
        below(b.rng_a, 6);
    }

    for (PetId id : pets) spawn_pet(b, id, std::nullopt, id == 19);

    for (int i = 0; i < 2; ++i) {
        Creature fish = random_fish(b);
        fish.tutorial = b.beginner ? 1 : 0;
        b.guppies.push_back(fish);
        below(b.rng_a, 5);
    }
    // The starting fish grow sooner.
    for (Creature& fish : b.guppies) fish.growth = 2;

    welcome_hint(b);
    return b;
}

void buy_small_fish(Board& b) {
    Creature fish = random_fish(b);
    fish.tutorial = b.beginner ? 1 : 0;
    fish.vy = 18.0 + below(b.rng_a, 5);
    fish.y = 30.0;
    fish.box_y = 30;
    fish.sink_time = 45 + below(b.rng_a, 10);
    fish.stage = 0;
    b.guppies.push_back(fish);
    below(b.rng_a, 5);
}

void buy_large_fish(Board& b) {
    Creature fish = random_fish(b);
    fish.kind = 1;
    fish.stage = 5;
    fish.y_min = 105;
    fish.y_max = 360;
    fish.tutorial = 0;
    fish.hunger = 600 + below(b.rng_a, 200);
    fish.vy = 23.0 + below(b.rng_a, 5);
    fish.y = 40.0;
    fish.box_y = 40;
    fish.sink_time = 45 + below(b.rng_a, 10);
    b.carnivores.push_back(fish);
    below(b.rng_a, 5);
}

void play_sound_guarded(Board& b, int32_t slot, SoundId sound, int32_t window) {
    if (slot < 0 || slot >= SOUND_GUARD_SLOTS) return;
    int32_t& last = b.sound_guards[static_cast<size_t>(slot)];
    if (static_cast<int64_t>(b.tick) - static_cast<int64_t>(last) < window) return;
    last = b.tick;
    b.sounds.push_back(SoundRequest{1.0, sound});
}

}  // namespace finwhirl
