#pragma once
// A tiny tracker module in the four-channel ProTracker ("M.K.") format, for
// tests that need music the module library can open.

#include "gendata/io.hpp"

namespace gendata {

// One pattern of 64 rows, played once: a looped square-wave sample sounding
// on two channels from the first row. About 2 KB.
Bytes protracker_module();

}  // namespace gendata
