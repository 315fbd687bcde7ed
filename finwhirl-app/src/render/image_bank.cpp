// The game's images by manifest id: finding an image or icon, and sharing an image's pixels.
#include "finwhirl_app/render/image_bank.hpp"

namespace finwhirl::app {

using vexo::PixelImage;

const PixelImage* ImageBank::find_image(std::string_view id) const {
    const auto found = image_map.find(std::string(id));
    return found == image_map.end() ? nullptr : &*found->second;
}

const PixelImage* ImageBank::find_icon(std::string_view id) const {
    const auto found = icon_map.find(std::string(id));
    return found == icon_map.end() ? nullptr : &*found->second;
}

std::shared_ptr<const PixelImage> ImageBank::share_image(std::string_view id) const {
    const auto found = image_map.find(std::string(id));
    return found == image_map.end() ? nullptr : found->second.shared();
}

}  // namespace finwhirl::app
