#pragma once
// Start-up: the game-data folder discovery and the loaded images and sounds.

#include <string>
#include <unordered_map>

#include "vexo/image.hpp"

namespace finwhirl::app {

// The game's images: every manifest image under its manifest id (derived
// images replace the ones they are made from), and the 40 x 40 pet icons
// under "IMAGE_" followed by the pet's name.
struct ImageBank {
    std::unordered_map<std::string, vexo::PixelImage> image_map;
    std::unordered_map<std::string, vexo::PixelImage> icon_map;
};

}  // namespace finwhirl::app
