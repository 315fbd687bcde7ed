// Sprite sheets: the grid of every image drawn as sprites, from its manifest entry or its own rule.
#include "finwhirl_app/render/sprite_sheets.hpp"

#include <algorithm>
#include <limits>
#include <ostream>

namespace finwhirl::app {

const SpriteSheet* SpriteSheets::find(std::string_view image_id) const {
    auto it = sheets.find(image_id);
    return it == sheets.end() ? nullptr : &it->second;
}

namespace {

enum class GridRule { manifest, strip, fixed };

struct GridChoice {
    GridRule rule = GridRule::manifest;
    uint32_t columns = 1;  // fixed rule only
};

GridChoice grid_rule(std::string_view id) {
    if (id == "IMAGE_CHOMP") return {GridRule::fixed, 5};
    if (id == "IMAGE_WARPHOLE" || id == "IMAGE_WARPGLOW") return {GridRule::fixed, 17};
    if (id == "IMAGE_SMOKETINY" || id == "IMAGE_SMOKESMALL" || id == "IMAGE_SMOKEMISSILE") {
        return {GridRule::fixed, 20};
    }
    if (id == "IMAGE_EXPLOSION" || id == "IMAGE_EXPLOSIONTINY" || id == "IMAGE_EXPLOSIONSMALL") {
        return {GridRule::fixed, 10};
    }
    if (id == "IMAGE_FOOD" || id == "IMAGE_MONEY" || id == "IMAGE_SMALLSWIM" ||
        id == "IMAGE_SMALLTURN" || id == "IMAGE_SMALLEAT" || id == "IMAGE_SMALLDIE" ||
        id == "IMAGE_HUNGRYSWIM" || id == "IMAGE_HUNGRYTURN" || id == "IMAGE_HUNGRYEAT") {
        return {GridRule::strip, 10};
    }
    return {};
}

int32_t to_cell_size(uint32_t v) {
    return v > uint32_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                             : int32_t(v);
}

}  // namespace

SpriteSheets build_sprite_sheets(const ImageBank& images, const ManifestGridLookup& grids,
                                 std::ostream& warnings) {
    SpriteSheets table;
    table.sheets.reserve(SHEET_IDS.size());
    for (std::string_view id : SHEET_IDS) {
        std::shared_ptr<const vexo::PixelImage> found = images.share_image(id);
        if (!found) {
            warnings << "warning: missing " << id << '\n';
            continue;
        }
        const vexo::PixelImage& image = *found;

        // The manifest's grid; a count below 1 counts as 1.
        uint32_t columns = 1;
        uint32_t rows = 1;
        if (grids) {
            if (std::optional<ManifestGrid> grid = grids(id)) {
                columns = grid->cols < 1 ? 1u : uint32_t(grid->cols);
                rows = grid->rows < 1 ? 1u : uint32_t(grid->rows);
            }
        }

        SpriteSheet sheet;
        const GridChoice choice = grid_rule(id);
        if (choice.rule == GridRule::strip) {
            // Square cells a tenth of the width wide, or as high as the image
            // when that is less. An image too small for a cell gets no rows.
            const uint32_t cell_w = image.width / 10;
            const uint32_t cell_h = std::min(image.height, cell_w);
            sheet.grid_columns = 10;
            sheet.grid_rows = cell_h == 0 ? 0 : image.height / cell_h;
            sheet.cell_width = to_cell_size(cell_w);
            sheet.cell_height = to_cell_size(cell_h);
        } else {
            if (choice.rule == GridRule::fixed) {
                columns = choice.columns;
                rows = 1;
            }
            sheet.grid_columns = columns;
            sheet.grid_rows = rows;
            sheet.cell_width = to_cell_size(image.width / columns);
            sheet.cell_height = to_cell_size(image.height / rows);
        }
        sheet.sheet_image = std::move(found);  // the bank's pixels, not a copy
        table.sheets.emplace(id, std::move(sheet));
    }
    return table;
}

}  // namespace finwhirl::app
