// Passes and board operations whose behaviour comes with later work. Each
// body here stands in until then; the tick already calls them in their place.

#include "finwhirl/alien.hpp"
#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace finwhirl {

// Filled by the pets work (VARA's step).
void vara_pass(Board& board) { (void)board; }

// Filled by the alien work (warp-in effects).
void warp_in_pass(Board& board) { (void)board; }

// Filled by the starcatcher work.
void starcatcher_pass(Board& board) { (void)board; }

// Filled by the alien work (alien pass).
void alien_pass(Board& board) { (void)board; }

// Filled by the pets work (every pet but VARA).
void other_pets_pass(Board& board) { (void)board; }

// Filled by the swimming-pet work.
void swimming_pet_pass(Board& board, TickNotes& notes) {
    (void)board;
    (void)notes;
}

// Filled by the projectile work.
void projectile_pass(Board& board) { (void)board; }

// Filled by the alien work (the click hit test); until then every click misses.
int32_t alien_hit_test(Alien& alien, int32_t x, int32_t y, int32_t damage) {
    (void)alien;
    (void)x;
    (void)y;
    (void)damage;
    return 2;
}

// Filled by the alien work (reward, debris, sounds, death animation); until
// then it only takes the alien out and ends the attack.
void remove_alien(Board& board, size_t index) {
    if (index >= board.aliens.size()) return;
    board.aliens.erase(board.aliens.begin() + static_cast<std::ptrdiff_t>(index));
    board.aliens_present = !board.aliens.empty();
    if (board.aliens.empty() && board.projectiles.empty()) {
        board.click_cooldown = 36;
        board.music_cue = MusicCue::AliensGone;
    }
}

// Filled by the projectile work (the explosion); until then it only takes the
// projectile out, frees its fish and ends the attack.
void remove_projectile(Board& board, size_t index) {
    if (index >= board.projectiles.size()) return;
    const int32_t serial = board.projectiles[index].serial;
    board.projectiles.erase(board.projectiles.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto* list : {&board.guppies, &board.carnivores}) {
        for (Creature& fish : *list) {
            if (fish.targeted && fish.target_serial == serial) fish.targeted = 0;
        }
    }
    if (board.aliens.empty() && board.projectiles.empty()) {
        board.click_cooldown = 36;
        board.music_cue = MusicCue::AliensGone;
    }
}

}  // namespace finwhirl
