// Plays a fixed set of games through the replay harness and prints the state
// digest after every fixed step, then one summary line per game. Two builds
// that compute the same game state print the same text, so comparing the
// output of two builds shows whether any result depends on the build (the
// optimiser, the sanitizers); the first differing line names the game and the
// step where they part.
//
// Two kinds of games: a fixed script (the whole first tank walked through
// with the "--finish" shortcut), and games driven by a small player that reads
// the state before every step and acts on it the same way every time:
// feeding, collecting coins, buying from the shop, fighting an attack, a
// pause and the options dialog, the level-complete and pet-selection screens.
// One of the latter starts from a crowded tank with every pet and every alien
// kind.
//
// Usage: finwhirl-replay-digests [--summary]   (--summary: the game lines only)

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "finwhirl/profile.hpp"
#include "replay.hpp"

namespace {

using namespace finwhirl;
using namespace finwhirl::replay;

InputEvent press(int32_t x, int32_t y) { return InputEvent{.tag = InputTag::Press, .x = x, .y = y}; }
InputEvent shop_key(ShopItem item) { return InputEvent{.tag = InputTag::ShopKey, .payload = item}; }
InputEvent dismiss() { return InputEvent{.tag = InputTag::Dismiss}; }
InputEvent pause_event(uint8_t on) { return InputEvent{.tag = InputTag::Pause, .payload = on}; }

// The first tank as a fixed script: from the title, on each level a few
// steps of play, the "--finish" write and the last egg piece bought; on each
// level-complete screen a hurry, an early continue, the wait and the
// continue; three pets chosen before level 5; the end-of-preview screen left;
// a new adventure.
struct Scripted {
    Script script;
    int32_t steps = 0;
};

Scripted tank_one_script() {
    Scripted t;
    int32_t& at = t.steps;
    const auto act = [&](Action a) { t.script.push_back(Timed{at, std::move(a)}); };
    act(TitleEvent::StartAdventure);
    ++at;
    for (int level = 1; level <= 5; ++level) {
        for (int i = 0; i < 40; ++i) {
            if (i % 7 == 0) act(press(100 + 11 * i, 150 + 5 * i));
            ++at;
        }
        act(FinishWrite{});
        act(shop_key(ITEM_EGG_PIECE));
        ++at;
        act(LevelCompleteEvent::Hurry);
        act(LevelCompleteEvent::Continue);  // too early
        at += 172;
        act(LevelCompleteEvent::Continue);
        ++at;
        if (level == 4) {
            act(PetSelectEvent{PetSelectKind::Enter, 2});
            for (int32_t pet : {0, 2, 3}) act(PetSelectEvent{PetSelectKind::Toggle, pet});
            act(PetSelectEvent{PetSelectKind::Leave, 2});
            act(PetSelectEvent{PetSelectKind::Continue, 0});
            ++at;
        }
    }
    act(TitleEvent::LeavePreviewEnd);
    ++at;
    act(TitleEvent::StartAdventure);
    at += 60;
    return t;
}

// The player of the driven games. It looks at the state before each step and
// queues that step's actions.
struct Player {
    int32_t finish_from = 0;  // from this step on, finish the level once no alien is left
    int32_t finish_by = 0;    // and from this step on, whatever is in the tank
    int32_t options_at = -1;  // opens the options dialog here, closes it 15 steps later
    int32_t pause_at = -1;    // pauses here, resumes 20 steps later
    int32_t rich_at = -1;     // the "--finish" write here brings money for the shop
    bool finished = false;    // the shortcut was taken (once per game)
};

void play_board(ReplayRun& run, Player& p, const Board& b) {
    const int32_t s = run.steps;
    if (s == p.options_at) queue(run, OverlayEvent::OpenOptions);
    if (s == p.options_at + 15) queue(run, OverlayEvent::Ok);
    if (s == p.pause_at) queue(run, pause_event(1));
    if (s == p.pause_at + 20) queue(run, dismiss());
    if (s == p.rich_at) queue(run, FinishWrite{});
    if (b.paused || run.flow.overlay != Overlay::Hidden) return;
    if (b.level_state != LevelState::Running) {
        if (s % 10 == 0) queue(run, dismiss());
        return;
    }

    const bool attack = !b.aliens.empty() || !b.projectiles.empty();
    if (!p.finished && ((s >= p.finish_from && !attack) || s >= p.finish_by)) {
        queue(run, FinishWrite{});
        queue(run, shop_key(ITEM_EGG_PIECE));
        p.finished = true;
        return;
    }

    if (attack) {
        if (!b.aliens.empty() && s % 2 == 0) {
            const Alien& a = b.aliens.front();
            queue(run, press(a.box_x + 80, a.box_y + 80));
        } else if (!b.projectiles.empty() && s % 5 == 1) {
            const Projectile& m = b.projectiles.back();
            queue(run, press(m.box_x + 20, m.box_y + 20));
        }
        return;
    }

    for (size_t i = b.coins.size(); i-- > 0;) {
        const Coin& c = b.coins[i];
        if (c.collected == 0) {
            queue(run, press(c.box_x + 36, c.box_y + 36));
            return;
        }
    }

    if (s % 40 == 20) {
        // Shopping: fish while there are few, then the upgrades.
        const ShopConfig& shop = b.shop_bar;
        if (b.guppies.size() < 6 && b.money >= 100) {
            queue(run, shop_key(ITEM_SMALL_FISH));
        } else if (shop.shown[ITEM_FOOD_QUALITY] && b.money >= 600 && b.food_quality < 2) {
            queue(run, shop_key(ITEM_FOOD_QUALITY));
        } else if (shop.shown[ITEM_FOOD_QUANTITY] && b.money >= 600 && b.food_quantity < 4) {
            queue(run, shop_key(ITEM_FOOD_QUANTITY));
        } else if (shop.shown[ITEM_LARGE_FISH] && b.money >= 1200 && b.carnivores.size() < 2) {
            queue(run, shop_key(ITEM_LARGE_FISH));
        } else if (shop.shown[ITEM_STARCATCHER] && b.money >= 1500 && b.starcatchers.size() < 2) {
            queue(run, shop_key(ITEM_STARCATCHER));
        } else if (shop.shown[ITEM_WEAPON] && b.money >= 1500) {
            queue(run, shop_key(ITEM_WEAPON));
        } else if (b.guppies.size() < 12 && b.money >= 300) {
            queue(run, shop_key(ITEM_SMALL_FISH));
        }
        return;
    }

    // Feeding: a pellet aimed at the hungriest guppy once it looks for food.
    if (b.food.empty() && !b.guppies.empty()) {
        const Creature* hungry = &b.guppies.front();
        for (const Creature& f : b.guppies) {
            if (f.hunger < hungry->hunger) hungry = &f;
        }
        // Inside the fish's box and inside the water, where a press drops food.
        const int32_t x = std::clamp(hungry->box_x + 40, hungry->box_x + 10, 580);
        const int32_t y = std::clamp(hungry->box_y + 40, hungry->box_y + 10, 390);
        if (hungry->hunger < 480) queue(run, press(x, y));
    }
}

void play_step(ReplayRun& run, Player& p) {
    switch (run.flow.mode) {
        case FlowMode::Title:
            queue(run, TitleEvent::StartAdventure);
            break;
        case FlowMode::PreviewEnd:
            queue(run, TitleEvent::LeavePreviewEnd);
            break;
        case FlowMode::Playing:
            if (const Board* b = std::get_if<Board>(&run.flow.screen)) play_board(run, p, *b);
            break;
        case FlowMode::LevelComplete: {
            const auto& lc = std::get<LevelCompleteState>(run.flow.screen);
            if (lc.timer == 40) queue(run, LevelCompleteEvent::Hurry);
            if (lc.timer == 100 || lc.timer >= 171) queue(run, LevelCompleteEvent::Continue);
            break;
        }
        case FlowMode::PetSelect: {
            const auto& ps = std::get<PetSelectState>(run.flow.screen);
            if (ps.steps == 3) queue(run, PetSelectEvent{PetSelectKind::Enter, 1});
            if (ps.steps == 6) queue(run, PetSelectEvent{PetSelectKind::Leave, 1});
            if (ps.steps == 8) {
                for (int32_t slot : {0, 2, 3, 1}) queue(run, PetSelectEvent{PetSelectKind::Toggle, slot});
            }
            if (ps.steps == 12) queue(run, PetSelectEvent{PetSelectKind::Continue, 0});
            break;
        }
    }
}

// A crowded tank in place of the board of a game started at once: tank 2
// level 5 with every pet, many fish, starcatchers, four alien kinds already in
// the water and the fifth due soon. It draws on the generators of the board it
// replaces.
void crowd_the_tank(ReplayRun& run) {
    Board& old = std::get<Board>(run.flow.screen);
    std::vector<PetId> pets;
    for (PetId id = 0; id < 24; ++id) pets.push_back(id);
    Board b = board_new(old.rng_a, old.rng_b, 2, 5, pets);
    b.money = 20000;
    for (int i = 0; i < 30; ++i) buy_small_fish(b);
    for (int i = 0; i < 6; ++i) buy_large_fish(b);
    for (int i = 0; i < 4; ++i) b.starcatchers.push_back(starcatcher_new(b.rng_a));
    for (int32_t kind : {1, 2, 3, 4}) {
        Alien a;
        a.kind = kind;
        a.drag = alien_speed(kind);
        a.health = a.max_health = alien_health(kind);
        a.x = 60.0 + 110.0 * kind;
        a.y = 120.0 + 30.0 * kind;
        refresh_box(a);
        b.aliens.push_back(a);
    }
    b.aliens_present = true;
    b.next_alien = 5;
    b.attack_countdown = 700;
    old = std::move(b);
}

struct Game {
    std::string name;
    Start start;
    int32_t steps = 0;
    const Script* script = nullptr;  // a fixed script, or
    Player player;                   // the player
    void (*setup)(ReplayRun&) = nullptr;  // changes the state before the first step
};

void play_game(const Game& g, bool summary) {
    ReplayRun run = start_run(g.start);
    if (g.setup != nullptr) g.setup(run);
    Player player = g.player;
    uint64_t chain = 0xcbf29ce484222325ull;
    int32_t attacks = 0;
    int32_t levels = 0;
    int32_t lost = 0;
    bool aliens_before = false;
    for (int32_t i = 0; i < g.steps; ++i) {
        if (g.script == nullptr) play_step(run, player);
        const FlowMode mode = run.flow.mode;
        step_run(run, g.script != nullptr ? *g.script : Script{});
        const uint64_t d = digest(run);
        chain = (chain ^ d) * 0x100000001b3ull;
        const Board* b = std::get_if<Board>(&run.flow.screen);
        const bool aliens_now = b != nullptr && !b->aliens.empty();
        attacks += aliens_now && !aliens_before ? 1 : 0;
        aliens_before = aliens_now;
        levels += mode == FlowMode::Playing && run.flow.mode == FlowMode::LevelComplete ? 1 : 0;
        lost += mode == FlowMode::Playing && run.flow.mode == FlowMode::Title ? 1 : 0;
        if (!summary) {
            std::printf("%s %d %016" PRIx64 " %d\n", g.name.c_str(), i, d,
                        static_cast<int>(run.flow.mode));
        }
    }
    std::printf("%s: %d steps, %d levels finished, %d lost, %d attacks, final %016" PRIx64
                ", chain %016" PRIx64 "\n",
                g.name.c_str(), g.steps, levels, lost, attacks, digest(run), chain);
}

}  // namespace

int main(int argc, char** argv) {
    bool summary = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--summary") == 0) {
            summary = true;
        } else {
            std::fprintf(stderr, "usage: %s [--summary]\n", argv[0]);
            return 2;
        }
    }

    const Scripted tank_one = tank_one_script();
    std::vector<Game> games;
    for (uint32_t seed : {1u, 4242u}) {
        games.push_back(Game{.name = "tank-one-" + std::to_string(seed),
                             .start = Start{.seed = seed},
                             .steps = tank_one.steps,
                             .script = &tank_one.script,
                             .player = Player{}});
    }
    // Level 4 with three pets, played through its attack, then the
    // level-complete screen, the pet selection and the start of level 5.
    for (uint32_t seed : {7u, 1234567u}) {
        games.push_back(Game{.name = "level-4-" + std::to_string(seed),
                             .start = Start{.seed = seed, .level = 4},
                             .steps = 3900,
                             .player = Player{.finish_from = 3350, .finish_by = 3650,
                                              .options_at = 400, .pause_at = 900,
                                              .rich_at = 600}});
    }
    // The second tank's first level: its attack, then the level finished.
    games.push_back(Game{.name = "tank-2-level-1-99",
                         .start = Start{.seed = 99, .level = 6},
                         .steps = 3500,
                         .player = Player{.finish_from = 3300, .finish_by = 3450, .pause_at = 200,
                                          .rich_at = 1000}});
    // A new adventure from the title: the beginner level, fed and shopped.
    games.push_back(Game{.name = "beginner-5",
                         .start = Start{.seed = 5},
                         .steps = 1500,
                         .player = Player{.finish_from = 1300, .finish_by = 1300, .options_at = 700}});

    // A crowded tank: every pet, aliens of every kind, missiles and strikes.
    games.push_back(Game{.name = "crowded-31",
                         .start = Start{.seed = 31, .level = 3},
                         .steps = 2500,
                         .player = Player{.finish_from = 2400, .finish_by = 2400},
                         .setup = crowd_the_tank});

    for (const Game& g : games) play_game(g, summary);
    return 0;
}
