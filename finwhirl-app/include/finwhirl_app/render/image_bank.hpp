#pragma once
// The game's images by manifest id, each loaded once and shared by everything that draws it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "vexo/image.hpp"

namespace finwhirl::app {

// An image that never changes once made, its pixels shared by every copy:
// the bank's entry and the sprite sheet cut from it hold one set of pixels.
class SharedImage {
public:
    SharedImage() : image_(std::make_shared<const vexo::PixelImage>()) {}
    SharedImage(vexo::PixelImage image) : image_(std::make_shared<const vexo::PixelImage>(std::move(image))) {}

    const vexo::PixelImage& operator*() const { return *image_; }
    const vexo::PixelImage* operator->() const { return image_.get(); }
    operator const vexo::PixelImage&() const { return *image_; }
    const std::shared_ptr<const vexo::PixelImage>& shared() const { return image_; }

    // Equal pixels, shared or not.
    bool operator==(const SharedImage& other) const { return *image_ == *other.image_; }
    bool operator==(const vexo::PixelImage& other) const { return *image_ == other; }

private:
    std::shared_ptr<const vexo::PixelImage> image_;
};

// The game's images: every manifest image under its manifest id (derived
// images replace the ones they are made from), and the 40 x 40 pet icons
// under "IMAGE_" followed by the pet's name.
struct ImageBank {
    std::unordered_map<std::string, SharedImage> image_map;
    std::unordered_map<std::string, SharedImage> icon_map;

    // The image of a manifest id, or the icon of a key; null when absent.
    const vexo::PixelImage* find_image(std::string_view id) const;
    const vexo::PixelImage* find_icon(std::string_view id) const;
    // The pixels of a manifest id, shared with the bank; null when absent.
    std::shared_ptr<const vexo::PixelImage> share_image(std::string_view id) const;
};

}  // namespace finwhirl::app
