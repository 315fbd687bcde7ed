/*
 * Sets up the shop bar for a tank and level, reveals its items, maps a click to an item and
 * carries out purchases on the Board. shop_config gives an item its slot and price, the reveal
 * functions show only items that have a slot, and shop_slot_at and buy_item pass over whatever is
 * not shown. A purchase tests the item's cap, if it has one, then calls can_afford, which also
 * takes the money, and only then changes the board. Random draws come from the board's shared
 * rng_a, so their number and order affect later results.
 */
#include "finwhirl/shop.hpp"

#include <algorithm>
#include <limits>

#include "finwhirl/board.hpp"
#include "finwhirl/message.hpp"
#include "finwhirl/starcatcher.hpp"
#include "passes.hpp"

namespace finwhirl {

namespace {

constexpr SoundId kSoundSplash = 8;  // 8, 9, 10
constexpr SoundId kSoundBuy = 11;
constexpr SoundId kSoundGrow = 12;
constexpr SoundId kSoundBuzzer = 14;

struct Offer {
    ShopItem item;
    uint64_t slot;
    int32_t price;
};

// A level outside 1 to 5 costs the same as level 5, and a tank other than 1 uses the second table.
// Tank 1 at level 3 reads kTank1[2], which is 2000.
int32_t egg_price(int32_t tank, int32_t level) {
    static constexpr int32_t kTank1[5] = {150, 500, 2000, 3000, 5000};
    static constexpr int32_t kTank2[5] = {750, 3000, 5000, 7500, 10000};
    const bool listed = level >= 1 && level <= 5;
    if (tank == 1) return listed ? kTank1[level - 1] : 5000;
    return listed ? kTank2[level - 1] : 10000;
}

bool is_shown(const ShopConfig& shop, ShopItem item) { return shop.shown[item]; }

void new_fish_sounds(Board& b) {
    play_sound_guarded(b, 28, kSoundGrow);
    // The draw advances rng_a, so adding or dropping it changes the random results that follow.
    const auto splash = static_cast<SoundId>(vexo::mt_next_below(b.rng_a, 3));
    b.sounds.push_back(SoundRequest{1.0, static_cast<SoundId>(kSoundSplash + splash)});
}

void buy_sound(Board& b) { play_sound_guarded(b, 11, kSoundBuy); }

void notice(Board& b, std::string_view text) {
    show_message(b.hint_line, b.hints_shown, text, false, -1);
}

void hint(Board& b, std::string_view text, int32_t id) {
    show_message(b.hint_line, b.hints_shown, text, false, id);
}

// money + amount, held to 0 .. MONEY_MAX: the banking that wins a level
// floors at 0, where the banking of coins may leave money below 0.
int32_t add_money_clamped(int32_t money, int64_t amount) {
    // Money of -500 with 300 coming in makes -200, which is returned as 0.
    return std::max(add_money(money, amount), 0);
}

}  // namespace

// An item without a slot, or one already shown, is left alone, so callers may ask for it again
// without restarting the flash. tick_counters takes one off the flash each tick.
void reveal_shop_item(ShopConfig& shop, ShopItem item) {
    if (shop.bar_slot[item].has_value() && !shop.shown[item]) {
        shop.shown[item] = true;
        shop.flash[item] = 8;
    }
}

ShopConfig shop_config(int32_t tank, int32_t level) {
    ShopConfig shop;
    // Sets the slot and price but not shown, so an offer by itself does not reveal the item.
    auto offer = [&](ShopItem item, uint64_t slot, int32_t price) {
        shop.bar_slot[item] = slot;
        shop.prices[item] = price;
    };
    if (tank == 1) {
        offer(ITEM_SMALL_FISH, 0, 100);
        if (level != 1) {
            offer(ITEM_FOOD_QUALITY, 1, 200);
            offer(ITEM_FOOD_QUANTITY, 2, 300);
        }
        if (level != 1 && level != 2) {
            offer(ITEM_LARGE_FISH, 3, 1000);
            offer(ITEM_WEAPON, 5, 1000);
        }
        offer(ITEM_EGG_PIECE, 6, egg_price(tank, level));
    } else if (tank == 2) {
        offer(ITEM_SMALL_FISH, 0, 100);
        offer(ITEM_FOOD_QUALITY, 1, 200);
        offer(ITEM_FOOD_QUANTITY, 2, 300);
        offer(ITEM_STAR_POTION, 3, 250);
        if (level != 1) {
            offer(ITEM_STARCATCHER, 4, 750);
            offer(ITEM_WEAPON, 5, 1000);
        }
        offer(ITEM_EGG_PIECE, 6, egg_price(tank, level));
    }
    return shop;
}

// Rows 3 to 62 count, both ends included. A slot's left edge belongs to it and its right edge does
// not. Slot numbers beyond SHOP_SLOT_X are skipped before they are used as an index.
ShopItem shop_slot_at(const ShopConfig& shop, int32_t x, int32_t y) {
    if (y < 3 || y > 62) return NO_ITEM;
    for (int item = 0; item < SHOP_ITEMS; ++item) {
        const auto& slot = shop.bar_slot[static_cast<size_t>(item)];
        if (!slot.has_value() || *slot >= SHOP_SLOT_X.size()) continue;
        if (!shop.shown[static_cast<size_t>(item)]) continue;
        const int32_t left = SHOP_SLOT_X[*slot];
        if (x >= left && x < left + SHOP_SLOT_WIDTH) return static_cast<ShopItem>(item);
    }
    return NO_ITEM;
}

// The early returns for items already shown keep a repeated call from giving the same hint or
// setting the same reveal step again.
void reveal_shop_items(Board& b, int32_t stage) {
    ShopConfig& shop = b.shop_bar;
    if (stage == 1) {
        if (is_shown(shop, ITEM_SMALL_FISH)) return;
        reveal_shop_item(shop, ITEM_SMALL_FISH);
        if (b.beginner) {
            b.reveal_steps[0] = true;
            if (b.hint_line.timer <= 0) hint(b, MSG_FISH_GROWN, 9);
        }
        return;
    }
    if (stage != 2) return;
    if (b.tank == 1) {
        if (b.level == 1) {
            if (is_shown(shop, ITEM_EGG_PIECE)) return;
            reveal_shop_item(shop, ITEM_EGG_PIECE);
            b.reveal_steps[0] = false;
            b.reveal_steps[1] = true;
            if (b.beginner && b.hint_line.timer <= 0) hint(b, MSG_BUY_EGGS, 7);
        } else if (b.level == 2) {
            if (is_shown(shop, ITEM_FOOD_QUALITY)) return;
            b.reveal_steps[2] = true;
            reveal_shop_item(shop, ITEM_FOOD_QUALITY);
            hint(b, MSG_FOOD_QUALITY, 11);
        } else if (b.level >= 3) {
            reveal_shop_item(shop, ITEM_FOOD_QUALITY);
            reveal_shop_item(shop, ITEM_FOOD_QUANTITY);
            reveal_shop_item(shop, ITEM_LARGE_FISH);
        }
    } else if (b.tank == 2) {
        reveal_shop_item(shop, ITEM_FOOD_QUALITY);
        reveal_shop_item(shop, ITEM_FOOD_QUANTITY);
        reveal_shop_item(shop, ITEM_STAR_POTION);
        // The starcatcher has no slot at level 1, so the egg piece is revealed there. At later
        // levels the egg piece waits for a starcatcher purchase in buy_item.
        reveal_shop_item(shop, b.level == 1 ? ITEM_EGG_PIECE : ITEM_STARCATCHER);
    }
}

// Adds up coins that are collected but still in the list, that is, money not yet banked.
// can_afford counts it as credit and buy_item banks it on a win.
int64_t flying_money(const Board& b) {
    int64_t sum = 0;
    for (const Coin& coin : b.coins) {
        if (!coin.collected) continue;
        const int64_t value = coin_value(coin.kind) * static_cast<int64_t>(coin.multiplier);
        // The builtin leaves a wrapped value in sum on overflow, so it is replaced by the limit on
        // the side of value's sign.
        if (__builtin_add_overflow(sum, value, &sum)) {
            sum = value > 0 ? std::numeric_limits<int64_t>::max()
                            : std::numeric_limits<int64_t>::min();
        }
    }
    return sum;
}

// Charges the price as well as testing it, so call it once per purchase and after every other
// reason to refuse. With money 50, flying coins worth 80 and a price of 100, the 50 still needed
// is covered, and money becomes -50 until coins are banked.
bool can_afford(Board& b, int32_t price) {
    if (b.money >= price) {
        b.money -= price;
        return true;
    }
    const int64_t flying = flying_money(b);
    // money + flying >= price, without overflowing the sum.
    if (flying >= static_cast<int64_t>(price) - static_cast<int64_t>(b.money)) {
        const int64_t left = static_cast<int64_t>(b.money) - price;
        // The debt is worked out in 64 bits and held at the lowest int32_t, so the narrowing cast
        // cannot wrap.
        b.money = static_cast<int32_t>(std::max<int64_t>(left, std::numeric_limits<int32_t>::min()));
        return true;
    }
    play_sound_guarded(b, 12, kSoundBuzzer);
    b.money_flash = 70;
    // A beginner refused with exactly 0 money has the board stopped in its own state; other
    // refusals only buzz and flash.
    if (b.money == 0 && b.beginner && b.level_state == LevelState::Running) {
        b.stopped = true;
        b.level_state = LevelState::OutOfMoney;
    }
    return false;
}

void buy_item(Board& b, ShopItem item) {
    if (item >= SHOP_ITEMS || !b.shop_bar.shown[item]) return;
    ShopConfig& shop = b.shop_bar;
    const int32_t price = shop.prices[item];
    switch (item) {
        case ITEM_SMALL_FISH:
            // Must come before can_afford, which lowers money and would spoil the comparison.
            if (b.beginner && b.money < price) hint(b, MSG_CANT_AFFORD_FISH, 14);
            if (!can_afford(b, price)) return;
            buy_small_fish(b);
            b.reveal_steps[0] = false;
            new_fish_sounds(b);
            return;
        case ITEM_FOOD_QUALITY:
            // The cap is tested before can_afford, because that call would already have taken the
            // money. The other capped items follow the same order.
            if (b.food_quality >= 2) return;
            if (!can_afford(b, price)) return;
            b.reveal_steps[2] = false;
            b.food_quality += 1;
            // Runs for the first such purchase only, since it reveals the egg piece that the
            // condition requires to be hidden.
            if (b.tank == 1 && b.level == 2 && !shop.shown[ITEM_EGG_PIECE]) {
                reveal_shop_item(shop, ITEM_FOOD_QUANTITY);
                reveal_shop_item(shop, ITEM_EGG_PIECE);
                hint(b, MSG_FOOD_QUANTITY, 12);
            }
            buy_sound(b);
            return;
        case ITEM_FOOD_QUANTITY:
            if (b.food_quantity >= 9) return;
            if (!can_afford(b, price)) return;
            // Tested before the increment, so the notice comes with the step from 1 to 2.
            if (b.tank == 1 && b.food_quantity == 1) notice(b, MSG_AUTO_FEED);
            b.food_quantity += 1;
            buy_sound(b);
            return;
        case ITEM_LARGE_FISH:
            if (!can_afford(b, price)) return;
            buy_large_fish(b);
            reveal_shop_item(shop, ITEM_WEAPON);
            reveal_shop_item(shop, ITEM_EGG_PIECE);
            new_fish_sounds(b);
            return;
        case ITEM_STAR_POTION:
            if (b.potion_armed) return;
            if (!can_afford(b, price)) return;
            if (!b.potion_hint_given && (b.level == 1 || b.level == 2)) {
                b.potion_hint_given = true;
                notice(b, MSG_DROP_POTION);
                // Set after the notice, so 180 stands whatever time the notice gave the line.
                b.hint_line.timer = 180;
            }
            b.potion_armed = true;
            buy_sound(b);
            return;
        case ITEM_STARCATCHER: {
            if (!can_afford(b, price)) return;
            StarcatcherRec catcher = starcatcher_new(b.rng_a);
            // Gives a floor of 410 to 414. This draw follows those inside starcatcher_new on the
            // same generator, so the two must keep their order.
            catcher.floor = 410 + static_cast<int32_t>(vexo::mt_next_below(b.rng_a, 5));
            b.starcatchers.push_back(catcher);
            reveal_shop_item(shop, ITEM_WEAPON);
            reveal_shop_item(shop, ITEM_EGG_PIECE);
            new_fish_sounds(b);
            return;
        }
        case ITEM_WEAPON:
            if (b.weapon >= 12) return;
            if (!can_afford(b, price)) return;
            b.weapon += 1;
            if (b.weapon == 12) notice(b, MSG_RAPID_FIRE);
            buy_sound(b);
            return;
        case ITEM_EGG_PIECE:
            if (!can_afford(b, price)) return;
            b.reveal_steps[1] = false;
            // egg_pieces is still the old count here: 1 becomes 2 below, which leaves two to go to
            // the 4 that complete the level.
            if (b.beginner && b.egg_pieces == 1 && b.hint_line.timer <= 0) {
                hint(b, MSG_TWO_MORE_EGGS, 10);
            }
            b.egg_pieces += 1;
            buy_sound(b);
            if (b.egg_pieces >= 4) {
                // Stopping the board keeps run_passes from banking coins still on their way, so
                // their value is added now. Any debt left after that is cleared to 0.
                b.money = add_money_clamped(b.money, flying_money(b));
                b.stopped = true;
                b.complete = true;
            }
            return;
        default:
            return;
    }
}

}  // namespace finwhirl
