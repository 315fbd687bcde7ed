#pragma once
// The entity passes of one board tick, in the order board_tick runs them, and
// the board operations that presses and passes share. Private to the
// simulation library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "finwhirl/board.hpp"

namespace finwhirl {

struct PetAction;

// What one tick hands from one pass to a later one. Made empty at the start
// of the passes and dropped at the end of the tick.
// The flags the main fish pass steps its fish with. The late fish pass
// steps its fish with the same values, whatever the passes between them
// changed (the last alien may have died meanwhile).
struct FishPassFlags {
    bool frozen = false;
    bool under_attack = false;
    bool food_guarded = false;
};

struct TickNotes {
    // Guppies born in the swimming-pet pass, for the late fish pass: the
    // serials that add_late_guppy gave them (identities, which no removal
    // made before that pass can shift).
    std::vector<uint64_t> born;
    // Money banked by the coin pass; the pearl-and-text pass adds it to
    // money together with its own.
    int64_t banked = 0;
    // Taken by the main fish pass, for the late one.
    FishPassFlags fish_flags;
};

// --- The tick's own steps, before the passes ------------------------------

// ticks, the first hints, the money flash, the light scroll, the shop flashes.
void tick_counters(Board& board);

// Now and then a burst of bubbles with its sound.
void bubble_roll(Board& board);

// The attack countdown and what comes at its marks; runs only while no alien
// and no projectile is in the tank and a next kind is set.
void attack_schedule(Board& board);

// The sonar pet fixes the height of the first arrival point.
void sonar_pin(Board& board);

// Stops the board when no fish and no starcatcher is left.
void lose_test(Board& board);

// The passes, from the click cooldown to the hint line's timer.
void run_passes(Board& board);

// --- The passes, in tick order -------------------------------------------

// Every Pet with PetId 1 (VARA), in list order.
void vara_pass(Board& board);

// Corpses: steps them; the revived ones become guppies noted in `revived`.
void corpse_pass(Board& board);

// Rising drops of singing pets.
void rising_drop_pass(Board& board);

// Death animations of defeated aliens, from the first entry.
void death_anim_pass(Board& board);

// Arrival effects of aliens.
void warp_in_pass(Board& board);

// Starcatchers: their steps, the stars they eat, their deaths.
void starcatcher_pass(Board& board);

// Food pellets and the money of collected pellets.
void food_pass(Board& board);

// Every guppy not revived in this tick, then every carnivore, with what
// follows from it (reveals, hints, free guppy, corpses, the sweep of dead fish
// and the removal of the missiles aimed at them).
void main_fish_pass(Board& board, TickNotes& notes);

// Aliens: steps, missiles, eating, bites, removal of defeated aliens.
void alien_pass(Board& board);

// Every Pet with a PetId other than 1, in list order.
void other_pets_pass(Board& board);

// Swimming pets and their effects; guppies born here go to `notes.born`.
void swimming_pet_pass(Board& board, TickNotes& notes);

// Carries out what swimming pet `index` asked for in its turn of the pass;
// `before` is its box before its step. A pet that turns back is replaced by a
// new REVOVO at the end of the list and the result is false (the next pet
// has moved into `index`); otherwise the effects run in their fixed order and
// the result is true.
bool apply_pet_action(Board& board, size_t index, const PetAction& action, IPoint before,
                      TickNotes& notes);

// Missiles and strikes.
void projectile_pass(Board& board);

// The guppies revived in this tick, then those in `notes.born`; empties
// `revived`.
void late_fish_pass(Board& board, TickNotes& notes);

// Bubbles, blasts, smoke and shot marks.
void particle_pass(Board& board);

// Coins; what they bank goes to `notes.banked`.
void coin_pass(Board& board, TickNotes& notes);

// The fish that died after the main fish pass leave their lists.
void sweep_dead_fish(Board& board);

// VARA's pearls and the floating texts; then `notes.banked` and their own
// banked money are added to money.
void pearl_and_text_pass(Board& board, TickNotes& notes);

// --- Operations shared by presses and passes -------------------------------

// Reveals a shop item: one that is sold and not shown yet is shown and
// flashes; any other stays as it is.
void reveal_shop_item(ShopConfig& shop, ShopItem item);

// Whether a swimming pet of creature `kind` is in the tank.
bool has_swimming_pet(const Board& board, uint8_t kind);

// A fish killed outside the fish passes (a missile, an explosive coin): its
// death sound, its corpse (stepped once) and, for a carnivore, the
// carnivore-lost hints. The caller marks or removes the fish.
void fish_killed(Board& board, const Creature& fish, bool carnivore);

// A coin (or pearl, or drop) of `kind` with `factor` lying at `at`.
Coin new_coin(int32_t kind, double factor, IPoint at);

// One alien of `kind` arrives at `warp`: its record, its warp-in effect, its
// draws and its sound.
void alien_arrive(Board& board, int32_t kind, IPoint warp);

// Takes alien `index` out of the tank with its reward and debris; ends the
// attack when it was the last alien and no projectile remains.
void remove_alien(Board& board, size_t index);

// Removes a defeated alien (remove_alien) and lets the death animation it
// left take its first step in the same tick.
void defeat_alien(Board& board, size_t index);

// Takes projectile `index` out of the tank and makes it explode; ends the
// attack when no projectile and no alien remain.
void remove_projectile(Board& board, size_t index);

// What a swimming pet that left the tank (turned into another) leaves off:
// VUROD's song, an active VEZEZAVOD's call.
void swimming_pet_gone(Board& board, const Creature& old);

// A press collects coin `index` of `coins` and sounds its kind.
void collect_coin(Board& board, size_t index);

// A press collects pearl `index` of `pearls_and_texts`.
void collect_pearl(Board& board, size_t index);

// The sound of a bite: CHOMP (21) or, for a draw below 3 of 0, its variant
// (22). The draw is made only when the guard lets the sound through.
void play_chomp(Board& board);

// The sound of a meal: SLURP (1), or for a draw below 5 of 1 or 0 the
// variants 2 or 3. The draw is made only when the guard lets the sound
// through.
void play_slurp(Board& board);

}  // namespace finwhirl
