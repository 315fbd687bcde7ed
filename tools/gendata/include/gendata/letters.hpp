#pragma once
// The shapes of the printable ASCII characters on a 5 x 9 grid, from which
// the readable fonts of the synthetic install are drawn: rows 0 to 6 stand
// above the baseline (capitals fill them, small letters rows 2 to 6), rows 7
// and 8 hold the descenders.

#include <array>
#include <cstdint>

namespace gendata {

inline constexpr int kLetterWidth = 5;
inline constexpr int kLetterHeight = 9;

// The rows of a character, top first; bit 4 of a row is its left column.
// Bytes outside 32 to 126 give empty rows.
std::array<uint8_t, kLetterHeight> letter_rows(uint8_t ch);

}  // namespace gendata
