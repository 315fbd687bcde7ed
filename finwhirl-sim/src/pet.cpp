#include "finwhirl/pet.hpp"

#include "finwhirl/board.hpp"

namespace finwhirl {

// NOT YET BUILT: placing pets on the board arrives with the pets' behaviour.
// Until then a pet in the list is not placed and draws nothing, so boards
// made with pets do not yet draw as the game does.
void spawn_pet(Board& board, PetId id, std::optional<IPoint> place, bool transforming) {
    (void)board;
    (void)id;
    (void)place;
    (void)transforming;
}

}  // namespace finwhirl
