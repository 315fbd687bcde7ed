#pragma once
// The player's progress and the game flow between screens.
