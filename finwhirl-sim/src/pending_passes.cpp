// Passes and board operations whose behaviour comes with later work. Each
// body here stands in until then; the tick already calls them in their place.

#include "finwhirl/alien.hpp"
#include "finwhirl/board.hpp"
#include "passes.hpp"

namespace finwhirl {

// Filled by the pets work (VARA's step).
void vara_pass(Board& board) { (void)board; }

// Filled by the starcatcher work.
void starcatcher_pass(Board& board) { (void)board; }

// Filled by the pets work (every pet but VARA).
void other_pets_pass(Board& board) { (void)board; }

}  // namespace finwhirl
