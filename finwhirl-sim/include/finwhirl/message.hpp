#pragma once
// The hint line at the bottom of the tank: hints (each at most once per
// board, by hint id), notices without id and alien warnings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace finwhirl {

inline constexpr int32_t HINT_COUNT = 54;
using HintsShown = std::array<bool, HINT_COUNT>;

struct MessageLine {
    std::string line_text;
    int32_t timer = 0;     // ticks the text stays shown; shown while above 0
    int32_t hint_id = -1;  // -1: a notice without id
    bool blink = false;
    bool alert = false;  // an alien warning

    bool operator==(const MessageLine&) const = default;
};

// With `hint_id` -1 the text always replaces the line (100 ticks, 500 when
// blinking). With a hint id 0..53 it shows for 185 ticks, unless that hint
// was already shown on this board; other ids show nothing.
void show_message(MessageLine& line, HintsShown& shown, std::string_view text, bool blink,
                  int32_t hint_id);

// Escalation through three ids: `c` once `b` was shown, `b` once `a` was
// shown, else `a`.
void show_message_alt(MessageLine& line, HintsShown& shown, std::string_view text, bool blink,
                      int32_t a, int32_t b, int32_t c);

// An alien warning for 274 ticks; the hint id and the shown hints stay.
void set_message_text(MessageLine& line, std::string_view text);

// The texts of the hint line.
inline constexpr std::string_view MSG_WELCOME = "Welcome to the Finwhirl!";                       // 0
inline constexpr std::string_view MSG_FIRST_FISH = "Here are your first fish! Take good care of them!";  // 1
inline constexpr std::string_view MSG_CLICK_COINS = "Click on coins for extra money!";            // 5, 25, 26
inline constexpr std::string_view MSG_ONE_PELLET = "You can only drop 1 food pellet at a time for now";  // 6
inline constexpr std::string_view MSG_BUY_EGGS = "Buy 3 egg pieces to complete level!";           // 7
inline constexpr std::string_view MSG_HUNGRY = "Fish are hungry! Click to drop food!";            // 8, 23, 24
inline constexpr std::string_view MSG_FISH_GROWN = "Your fish has grown! Good work!";             // 9
inline constexpr std::string_view MSG_TWO_MORE_EGGS = "Collect 2 more egg pieces to finish level!";  // 10
inline constexpr std::string_view MSG_FOOD_QUALITY = "Upgrade Food Quality to make food more nourishing!";  // 11
inline constexpr std::string_view MSG_FOOD_QUANTITY = "Upgrade Food Quantity to drop more food at once!";  // 12, 13
inline constexpr std::string_view MSG_CANT_AFFORD_FISH = "You can't afford new fish yet! Collect more money!";  // 14
inline constexpr std::string_view MSG_NEXT_LEVEL = "Welcome to the next level!";                  // 16
inline constexpr std::string_view MSG_SECOND_TANK = "Welcome to the second tank! Now things get tricky!";  // 19
inline constexpr std::string_view MSG_FIRST_ALIEN = "On this level you will meet your 1st alien opponent!";  // 20
inline constexpr std::string_view MSG_REALLY_HUNGRY = "Fish are REALLY hungry! Click to feed!";   // 21
inline constexpr std::string_view MSG_ABOUT_TO_DIE = "Fish are about to die of hunger! Click on aquarium!";  // 22
inline constexpr std::string_view MSG_CARNIVORE_DIED = "Warning! Your carnivore has died!";       // 27
inline constexpr std::string_view MSG_CARNIVORE_FOOD = "Hint: Carnivores won't eat fish food!";   // 28
inline constexpr std::string_view MSG_FEED_GUPPIES = "Try feeding small guppies to your carnivores!";  // 29
inline constexpr std::string_view MSG_POTION_CAREFUL = "Warning! Use star potions carefully!";    // 30
inline constexpr std::string_view MSG_STARCATCHER_DIED = "Warning! Your starcatcher has died!";   // 34
inline constexpr std::string_view MSG_STARCATCHER_STARS = "Hint: Starcatchers need stars to stay alive!";  // 35
inline constexpr std::string_view MSG_POTION_STARS = "Hint: Star potions allow guppies to produce stars!";  // 36
// Notices without id.
inline constexpr std::string_view MSG_SNEEZE = "Attack Postponed by Sneeze of Power!";
inline constexpr std::string_view MSG_AUTO_FEED = "Hold down mouse button to Auto-Feed!";
inline constexpr std::string_view MSG_RAPID_FIRE = "Hold down mouse button for Rapid Fire!";
inline constexpr std::string_view MSG_DROP_POTION = "Click on tank to drop star potion!";
// Alien warnings.
inline constexpr std::string_view MSG_ALIEN_TYPE_G = "ALIEN SIGNATURE TYPE-G DETECTED";
inline constexpr std::string_view MSG_ALIEN_TYPE_D = "ALIEN SIGNATURE TYPE-D DETECTED";
inline constexpr std::string_view MSG_ENEMY_APPROACHING = "ENEMY APPROACHING";
inline constexpr std::string_view MSG_MULTIPLE_ALIENS = "MULTIPLE ALIEN SIGNATURES DETECTED";

}  // namespace finwhirl
