// One tick of the board: counters and timers, the light scroll, the bubble
// roll, the attack schedule, the lose test and the entity passes in their
// fixed order.

#include <algorithm>

#include "finwhirl/board.hpp"
#include "finwhirl/message.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

constexpr SoundId kSoundAwooga = 15;
constexpr SoundId kSoundRoar = 16;
constexpr SoundId kSoundBubbles = 27;
constexpr SoundId kSoundSonar = 37;
constexpr SoundId kSoundGuffaw = 45;
constexpr SoundId kSoundInterference = 47;

uint32_t below(vexo::MersenneTwister& rng, uint32_t n) { return vexo::mt_next_below(rng, n); }

// Marks a tutorial pause as shown and stops the board in its state.
bool tutorial_pause(Board& b, int32_t hint_id, LevelState state) {
    bool& shown = b.hints_shown[static_cast<size_t>(hint_id)];
    // False tells attack_schedule that this pause was used up, so it can try the next one.
    if (shown) return false;
    shown = true;
    b.stopped = true;
    b.level_state = state;
    return true;
}

std::string_view warning_text(int32_t next_alien) {
    if (next_alien == 4) return MSG_ALIEN_TYPE_G;
    if (next_alien == 5) return MSG_ALIEN_TYPE_D;
    if (next_alien >= 9 && next_alien <= 12) return MSG_MULTIPLE_ALIENS;
    return MSG_ENEMY_APPROACHING;
}

int32_t warp_x(Board& b) { return 20 + static_cast<int32_t>(below(b.rng_a, 450)); }
int32_t warp_y(Board& b) { return 105 + static_cast<int32_t>(below(b.rng_a, 195)); }

// The kind that the attack after this one brings.
void choose_next_alien(Board& b) {
    if (b.tank == 1 && b.level == 5) {
        b.next_alien = (vexo::mt_next(b.rng_a) & 1u) ? 3 : 9;
    } else if (b.tank == 2 && b.level == 5) {
        if (b.next_alien == 9) b.next_alien = (vexo::mt_next(b.rng_a) & 1u) ? 4 : 5;
        if (vexo::mt_next(b.rng_a) % 10u == 0) {
            b.next_alien = b.next_alien == 5 ? 4 : 5;
        } else if (vexo::mt_next(b.rng_a) % 20u == 0) {
            b.next_alien = 9;
        }
    }
}

// Kind 9 stands for a pair, kinds 1 and 3, each at its own warp position. The aliens must arrive
// before choose_next_alien overwrites the kind.
void attack(Board& b) {
    if (b.next_alien == 9) {
        alien_arrive(b, 1, b.warp_pos[0]);
        alien_arrive(b, 3, b.warp_pos[1]);
    } else {
        alien_arrive(b, b.next_alien, b.warp_pos[0]);
    }
    b.aliens_present = true;
    choose_next_alien(b);
    b.attack_countdown = 3000;
}

}  // namespace

bool has_swimming_pet(const Board& b, uint8_t kind) {
    return std::any_of(b.swimming_pets.begin(), b.swimming_pets.end(),
                       [kind](const Creature& c) { return c.kind == kind; });
}

// Runs only while the board is not stopped, so ticks leaves out pauses, unlike tick and ticks_done
// in board_tick.
void tick_counters(Board& b) {
    b.ticks += 1;
    if (b.ticks == 150 && b.tank == 1) {
        if (b.level == 1) {
            show_message(b.hint_line, b.hints_shown, MSG_FIRST_FISH, false, 1);
        } else if (b.level == 2) {
            show_message(b.hint_line, b.hints_shown, MSG_FIRST_ALIEN, false, 20);
        }
    }
    if (b.money_flash > 0) b.money_flash -= 1;

    static constexpr double kLightSpeeds[3] = {-1.6, 1.8, 2.2};
    for (size_t i = 0; i < b.light_offsets.size(); ++i) {
        // An offset that leaves 0 to 640 jumps to the opposite end: 1.0 moved by -1.6 gives -0.6,
        // which becomes 640. The sum is made in double and then rounded to float.
        float moved = static_cast<float>(static_cast<double>(b.light_offsets[i]) + kLightSpeeds[i]);
        if (moved > 640.0f) {
            moved = 0.0f;
        } else if (moved < 0.0f) {
            moved = 640.0f;
        }
        b.light_offsets[i] = moved;
    }

    for (int32_t& flash : b.shop_bar.flash) {
        if (flash > 0) flash -= 1;
    }
}

void bubble_roll(Board& b) {
    if (below(b.rng_a, 1000) != 0) return;
    // Gives 3 to 6 bubbles. Their two draws each are discarded, but they still advance rng_a.
    const uint32_t n = (vexo::mt_next(b.rng_a) & 3u) + 3u;
    for (uint32_t i = 0; i < n; ++i) {
        below(b.rng_a, 22);
        below(b.rng_a, 6);
    }
    play_sound_guarded(b, 10, kSoundBubbles);
}

// The countdown stands still while an alien or projectile is left, and a next_alien of 0 means no
// attacks. The cases match exact counts, so it must fall by one at a time.
void attack_schedule(Board& b) {
    if (!b.aliens.empty() || !b.projectiles.empty() || b.next_alien == 0) return;
    b.attack_countdown -= 1;
    const int32_t c = b.attack_countdown;
    if (c == 276) {
        if (b.tank == 1 && b.level == 2) {
            // The pause stops the board at 276, so the warning at 275 waits until play resumes.
            // Hint 4 gets its turn when a later countdown reaches 276 with hint 3 already shown.
            if (!tutorial_pause(b, 3, LevelState::FirstDanger)) {
                tutorial_pause(b, 4, LevelState::BattleTip);
            }
        } else if (b.tank == 2 && b.level == 3) {
            tutorial_pause(b, 17, LevelState::Warning);
        }
    } else if (c == 275) {
        set_message_text(b.hint_line, warning_text(b.next_alien));
        b.music_cue = MusicCue::AlienWarning;
        play_sound_guarded(b, 0, kSoundAwooga);
        // The draws go x, y, x, y, and both positions are drawn even if only one alien will come.
        const int32_t x1 = warp_x(b);
        const int32_t y1 = warp_y(b);
        const int32_t x2 = warp_x(b);
        const int32_t y2 = warp_y(b);
        b.warp_pos = {IPoint{x1, y1}, IPoint{x2, y2}};
    } else if (c == 30) {
        if (b.tank != 5 && has_swimming_pet(b, 18)) sneeze_postpone(b);
    } else if (c == 1) {
        b.music_cue = MusicCue::AttackBegins;
    } else if (c <= 0) {
        attack(b);
    }
}

// Runs after attack_schedule, which picks the warp position at 275, and holds its y at 280 from
// 225 down to 1, so the attack at 0 uses that height. Only the first position is pinned.
void sonar_pin(Board& b) {
    if (b.attack_countdown < 1 || b.attack_countdown > 225) return;
    if (b.tank == 5 || !has_swimming_pet(b, 11)) return;
    b.warp_pos[0].y = 280;
    if (b.attack_countdown == 225) play_sound_guarded(b, 54, kSoundSonar);
}

void lose_test(Board& b) {
    if (!b.guppies.empty() || !b.carnivores.empty() || !b.starcatchers.empty()) return;
    // Leaves a state set earlier in the tick, such as a tutorial pause, in place.
    if (b.level_state != LevelState::Running) return;
    b.stopped = true;
    b.level_state = b.beginner ? LevelState::LastFishDied : LevelState::GameOver;
}

// The order matters: starcatcher_pass relies on corpse_pass having run, and a coin it drops is in
// the list before coin_pass. The same notes object goes from main_fish_pass through to
// pearl_and_text_pass, and lasts one tick.
void run_passes(Board& b) {
    TickNotes notes;
    if (b.click_cooldown > 0) b.click_cooldown -= 1;
    vara_pass(b);
    corpse_pass(b);
    rising_drop_pass(b);
    death_anim_pass(b);
    warp_in_pass(b);
    starcatcher_pass(b);
    food_pass(b);
    main_fish_pass(b, notes);
    alien_pass(b);
    other_pets_pass(b);
    swimming_pet_pass(b, notes);
    projectile_pass(b);
    late_fish_pass(b, notes);
    particle_pass(b);
    coin_pass(b, notes);
    sweep_dead_fish(b);
    pearl_and_text_pass(b, notes);
    if (b.hint_line.timer > 0) b.hint_line.timer -= 1;
}

void board_tick(Board& b) {
    b.tick += 1;
    if (b.level_state != LevelState::Running) b.state_ticks += 1;
    if (!b.stopped) {
        tick_counters(b);
        bubble_roll(b);
        attack_schedule(b);
        sonar_pin(b);
        lose_test(b);
        // Tested again because attack_schedule or lose_test may have stopped the board in this
        // tick. Fish lost in the passes are therefore noticed by lose_test on the next tick.
        if (!b.stopped) run_passes(b);
    }
    b.ticks_done += 1;
}

// One draw's lowest bit sets both direction and facing. Kind 5 ignores the warp's y and appears at
// 280, with its warp effect 40 above at 240, the same gap as for other kinds.
void alien_arrive(Board& b, int32_t kind, IPoint warp) {
    const uint32_t r = vexo::mt_next(b.rng_a);
    const auto d = static_cast<int32_t>(below(b.rng_a, 10));
    const bool odd = (r & 1u) != 0;

    b.warp_ins.push_back(WarpIn{.countdown = 36, .x = warp.x + 30, .y = kind == 5 ? 240 : warp.y - 40});

    Alien alien;
    alien.x = warp.x;
    alien.y = kind == 5 ? 280.0 : warp.y;
    alien.vx = odd ? 3.0 : -3.0;
    alien.vy = 0.0;
    alien.drag = alien_speed(kind);
    alien.facing = odd ? 1.0 : -1.0;
    alien.health = alien_health(kind);
    alien.max_health = alien.health;
    alien.kind = kind;
    alien.wander_dir = d;
    refresh_box(alien);
    b.aliens.push_back(alien);

    // Discarded, but it must stay after the two draws above to keep rng_a in step.
    below(b.rng_a, 5);
    const SoundId sound = kind == 4 ? kSoundGuffaw : kind == 5 ? kSoundInterference : kSoundRoar;
    b.sounds.push_back(SoundRequest{1.0, sound});
}

}  // namespace finwhirl
