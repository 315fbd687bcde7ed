/*
 * Writes the single message line and records which numbered hints have appeared, so a hint shows
 * once while a message with id -1 can repeat. The three-id form only chooses an id and hands it to
 * show_message.
 */
#include "finwhirl/message.hpp"

namespace finwhirl {

namespace {

bool was_shown(const HintsShown& shown, int32_t id) {
    return id >= 0 && id < HINT_COUNT && shown[static_cast<size_t>(id)];
}

}  // namespace

void show_message(MessageLine& line, HintsShown& shown, std::string_view text, bool blink,
                  int32_t hint_id) {
    if (hint_id == -1) {
        line.line_text.assign(text);
        line.blink = blink;
        line.alert = false;
        line.timer = blink ? 500 : 100;
        line.hint_id = -1;
        return;
    }
    if (hint_id < 0 || hint_id >= HINT_COUNT) return;
    if (shown[static_cast<size_t>(hint_id)]) return;
    line.line_text.assign(text);
    line.blink = blink;
    line.alert = false;
    line.timer = 185;
    line.hint_id = hint_id;
    shown[static_cast<size_t>(hint_id)] = true;
}

void show_message_alt(MessageLine& line, HintsShown& shown, std::string_view text, bool blink,
                      int32_t a, int32_t b, int32_t c) {
    // Once b is shown the choice is c, even if a never was; with only a shown it is b. If the
    // chosen id was itself shown, show_message leaves the line untouched.
    int32_t id = a;
    if (was_shown(shown, b)) {
        id = c;
    } else if (was_shown(shown, a)) {
        id = b;
    }
    show_message(line, shown, text, blink, id);
}

void set_message_text(MessageLine& line, std::string_view text) {
    line.line_text.assign(text);
    line.blink = false;
    line.alert = true;
    line.timer = 274;
}

}  // namespace finwhirl
