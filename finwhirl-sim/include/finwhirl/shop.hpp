#pragma once
// The shop bar along the top of the tank: what a level sells, where, at what
// price, what has been revealed yet; purchases and the money rules.

#include <array>
#include <cstdint>
#include <optional>

namespace finwhirl {

struct Board;

// Shop item number 0 to 11; 255 names no item.
using ShopItem = uint8_t;
inline constexpr ShopItem ITEM_SMALL_FISH = 0;
inline constexpr ShopItem ITEM_FOOD_QUALITY = 2;
inline constexpr ShopItem ITEM_FOOD_QUANTITY = 3;
inline constexpr ShopItem ITEM_LARGE_FISH = 4;
inline constexpr ShopItem ITEM_STAR_POTION = 5;
inline constexpr ShopItem ITEM_STARCATCHER = 6;
inline constexpr ShopItem ITEM_WEAPON = 10;
inline constexpr ShopItem ITEM_EGG_PIECE = 11;
inline constexpr ShopItem NO_ITEM = 255;
inline constexpr int SHOP_ITEMS = 12;

// Left x of the seven bar slots; each is 58 wide and spans y 3 to 62.
inline constexpr std::array<int32_t, 7> SHOP_SLOT_X{18, 87, 144, 217, 290, 363, 436};
inline constexpr int32_t SHOP_SLOT_WIDTH = 58;

// Coin values by kind 1 to 18 (entry kind - 1).
inline constexpr std::array<uint16_t, 18> COIN_VALUES{15, 35,  40,  200, 200, 500, 2000, 15, 35,
                                                      40, 200, 200, 500, 2000, 250, 0,   150, 15};

// The value of one coin of a kind; 0 for a kind outside 1 to 18.
constexpr int64_t coin_value(int32_t kind) {
    return kind >= 1 && kind <= 18 ? COIN_VALUES[static_cast<size_t>(kind - 1)] : 0;
}

// Money never exceeds this; additions saturate.
inline constexpr int32_t MONEY_MAX = 9'999'999;

struct ShopConfig {
    std::array<std::optional<uint64_t>, SHOP_ITEMS> bar_slot{};  // none: not sold here
    std::array<int32_t, SHOP_ITEMS> prices{};
    std::array<int32_t, SHOP_ITEMS> flash{};  // reveal flash, 8 when revealed
    std::array<bool, SHOP_ITEMS> shown{};     // visible on the bar

    bool operator==(const ShopConfig&) const = default;
};

// The shop bar of a tank and level; nothing shown yet.
ShopConfig shop_config(int32_t tank, int32_t level);

// The shown item under a point, or NO_ITEM.
ShopItem shop_slot_at(const ShopConfig& shop, int32_t x, int32_t y);

// Reveals the items that a fish reaching growth `stage` unlocks.
void reveal_shop_items(Board& board, int32_t stage);

// A purchase from the bar; refused without effect for an item not shown.
void buy_item(Board& board, ShopItem item);

// Pays `price`, counting the collected coins still flying to the money
// display; when even that falls short, buzzes and refuses.
bool can_afford(Board& board, int32_t price);

// The value of the collected coins still flying to the money display.
int64_t flying_money(const Board& board);

}  // namespace finwhirl
