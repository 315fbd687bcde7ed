#pragma once
// The main menu, the quit, leave and pause dialogs, the options dialog, the
// options button of the board's menu bar and the end-of-preview screen: each
// composed once per distinct look into a canvas with its screen position,
// and the hit rectangles that the mouse input tests for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "finwhirl_app/screens/input.hpp"
#include "finwhirl_app/render/image_bank.hpp"
#include "finwhirl_app/render/text.hpp"
#include "vexo/image.hpp"
#include "vexo/resources.hpp"

namespace finwhirl::app {

enum class MenuKind : uint8_t {
    MainMenu = 0,
    QuitDialog = 1,
    OptionsButton = 2,
    OptionsDialog = 3,
    LeaveDialog = 4,
    PauseDialog = 5,
    PreviewEndScreen = 6,
};

// The look of a button; also its frame in a three-frame button strip.
enum class ButtonState : uint8_t {
    Idle = 0,     // the cursor is absent or outside
    Hovered = 1,  // the cursor is inside
    Pressed = 2,  // the cursor is inside with the left button held
};

// The state byte of a key with nothing hovered.
inline constexpr uint8_t kNoHover = 255;

// Which picture, and in which look. MainMenu, QuitDialog, OptionsDialog and
// LeaveDialog carry an optional hovered button: `index` with its state, or
// `state` kNoHover for none (the index then means nothing; the main menu's
// buttons are 0 to 7). OptionsButton and PauseDialog carry one state in
// `state`. PreviewEndScreen carries nothing.
struct MenuKey {
    MenuKind kind = MenuKind::MainMenu;
    uint64_t index = 0;
    uint8_t state = kNoHover;
};

// A key with a hovered button, a key with nothing hovered, a key of one state.
MenuKey hovered_menu_key(MenuKind kind, uint64_t index, ButtonState state);
MenuKey plain_menu_key(MenuKind kind);
MenuKey state_menu_key(MenuKind kind, ButtonState state);

// Equal kinds with equal data: two keys with nothing hovered are equal
// whatever their index, two PreviewEndScreen keys always.
bool menu_key_eq(const MenuKey& a, const MenuKey& b);

struct MenuKeyHash {
    size_t operator()(const MenuKey& key) const;
};
struct MenuKeyEqual {
    bool operator()(const MenuKey& a, const MenuKey& b) const { return menu_key_eq(a, b); }
};

// A composed menu picture and where it stands on screen.
struct MenuCanvas {
    SharedCanvas canvas;
    int32_t x = 0;
    int32_t y = 0;
};

// The fonts of the menus and dialogs, with the canvases composed so far.
struct MenuFonts {
    std::optional<BitmapFont> title_font;   // "data/JungleFever15outline.txt"
    std::optional<BitmapFont> body_font;    // "data/JungleFever10outline.txt"
    std::optional<BitmapFont> button_font;  // "data/JungleFever12outline.txt"
    std::optional<BitmapFont> tip_font;     // "data/BlambotPro8.txt"
    std::unordered_map<MenuKey, MenuCanvas, MenuKeyHash, MenuKeyEqual> canvas_cache;
};

inline constexpr std::array<std::string_view, 4> MENU_FONT_FILES = {
    "data/JungleFever15outline.txt", "data/JungleFever10outline.txt",
    "data/JungleFever12outline.txt", "data/BlambotPro8.txt"};

// The four fonts, each left absent when it does not load; the cache empty.
MenuFonts load_menu_fonts(FontFiles& files);
// The same from the data folder, the files found through `lookup` (the
// start-up's), or given none through one made for the call.
MenuFonts load_menu_fonts(const std::filesystem::path& data_dir, vexo::PathLookup* lookup = nullptr);

// One button of the main menu. A big button (0 to 3) has a picture for the
// hovered and one for the pressed look; a small one a three-frame strip.
struct MainMenuButton {
    std::string_view label;
    vexo::Rect box;
    std::string_view picture;          // hovered look, or the strip
    std::string_view pressed_picture;  // empty for the strips
};

inline constexpr std::array<MainMenuButton, 8> MAIN_MENU_BUTTONS = {{
    {"Start Adventure", {357, 48, 217, 66}, "IMAGE_BATTLETANKBUTTON", "IMAGE_BATTLETANKBUTTOND"},
    {"Time Trial", {359, 142, 213, 48}, "IMAGE_MIDDLEBUTTON", "IMAGE_MIDDLEBUTTOND"},
    {"Challenge", {359, 212, 213, 48}, "IMAGE_MIDDLEBUTTON", "IMAGE_MIDDLEBUTTOND"},
    {"Virtual Tank", {357, 287, 217, 66}, "IMAGE_BATTLETANKBUTTON", "IMAGE_BATTLETANKBUTTOND"},
    {"Hall of Fame", {401, 380, 127, 29}, "IMAGE_MAINBUTTON", ""},
    {"Options", {325, 412, 92, 29}, "IMAGE_LEFTBUTTON", ""},
    {"Help", {419, 412, 93, 29}, "IMAGE_CENTERBUTTON", ""},
    {"Quit", {514, 412, 89, 29}, "IMAGE_RIGHTBUTTON", ""},
}};

// The speech-bubble tips of the big buttons 0 to 3.
inline constexpr std::array<std::string_view, 4> MAIN_MENU_TIPS = {
    "New to Finwhirl? Click here to start your aquatic adventure!",
    "How much money can you earn before time runs out?",
    "Can you fend off the increasingly difficult aliens?",
    "Buy and raise your own custom fish, then use them as a screensaver!",
};

// The dialog bodies that the input also measures for its hit rectangles.
inline constexpr std::string_view QUIT_BODY = "Stop the insanity?";
inline constexpr std::string_view LEAVE_BODY =
    "Do you want to return to the\nmain menu?\n\nYour game will be saved.";
inline constexpr std::string_view PAUSE_BODY = "Click to resume game";

// The options button of the board's menu bar.
inline constexpr vexo::Rect OPTIONS_BUTTON_RECT{525, 3, 101, 29};

// True when x <= px < x + width and y <= py < y + height.
bool rect_holds(const vexo::Rect& rect, int32_t px, int32_t py);

// Idle when the cursor is outside the window or the rectangle; else Pressed
// when `left_held`, Hovered otherwise.
ButtonState button_state(const vexo::Rect& rect, const Cursor& cursor, bool left_held);

// The first main-menu button, in id order, that holds the point, or 255.
uint8_t main_menu_hit_test(int32_t x, int32_t y);

// ---- The button label rule, shared by menus, dialogs and screens ----

// ascent - ascent / 6 - ascent_padding - 1 (truncating division).
int32_t label_offset(const BitmapFont& font);

// Draws the label centred in the box: at x + (width - w) / 2 - 2 and
// y + (height + label_offset) / 2, w being the label's width.
void draw_button_label(const BitmapFont& font, vexo::PixelImage& canvas, std::string_view label,
                       const vexo::Rect& box, uint32_t colour);

// The frame of a three-frame button strip for a state: the strip's width / 3
// columns starting at width * state / 3, full height.
vexo::PixelImage strip_frame(const vexo::PixelImage& strip, uint8_t state);

// A button: the strip's frame for the state drawn into the box in nine
// slices, with the label centred on it.
void draw_strip_button(vexo::PixelImage& canvas, const vexo::PixelImage& strip, uint8_t state,
                       const vexo::Rect& box, const BitmapFont& font, std::string_view label,
                       uint32_t colour);

// The whole picture blended over the canvas at (x, y), clipped to `clip`.
void draw_picture(vexo::PixelImage& canvas, const vexo::PixelImage& picture, int32_t x, int32_t y,
                  const vexo::Rect& clip);

// Colour multipliers of the dialogs and screens, red in the lowest byte.
inline constexpr uint32_t kTitleColour = 0x00C8FF;        // (255, 200, 0): titles
inline constexpr uint32_t kButtonLabelColour = 0x64FFFF;  // (255, 255, 100): dialog buttons
inline constexpr uint32_t kMenuLabelColour = 0x00F0FF;    // (255, 240, 0): menu and screen buttons

// ---- Dialogs ----

// The height of a message dialog for the body: the title's and the body's
// lines (the body cut at "\n", each piece wrapped at 272) plus `extra` and
// 102, at least 2/3 of "IMAGE_DIALOG"'s height + 10. None without the title
// or body font or "IMAGE_DIALOG".
std::optional<int32_t> message_dialog_height(const MenuFonts& fonts, const ImageBank& images,
                                             std::string_view body, int32_t extra);

// A width x height dialog: `dialog` ("IMAGE_DIALOG") in nine slices, the
// title centred between margins of 36 and below it the lines, one a line
// height apart, each centred between margins of 38; each side at most
// kMaxCanvasSide. An empty line is a blank line.
vexo::PixelImage dialog_face(const vexo::PixelImage& dialog, const BitmapFont& title_font,
                             const BitmapFont& body_font, int32_t width, int32_t height,
                             std::string_view title, const std::vector<std::string>& lines);

// dialog_face with the menu fonts and the body cut at "\n", each piece
// wrapped to the width - 76 (an empty piece is a blank line). None without
// the title or body font or "IMAGE_DIALOG".
std::optional<vexo::PixelImage> dialog_box(const MenuFonts& fonts, const ImageBank& images,
                                           int32_t width, int32_t height, std::string_view title,
                                           std::string_view body);

// Draws one dialog button ("IMAGE_DIALOGBUTTON"'s frame for the state, and
// its label); false without the button font or that image.
bool dialog_button(const MenuFonts& fonts, const ImageBank& images, vexo::PixelImage& canvas,
                   const vexo::Rect& rect, std::string_view label, ButtonState state);

// A dialog 348 wide with two buttons side by side; the button `hovered`
// shows `state` unless that is kNoHover. None when any part fails.
std::optional<vexo::PixelImage> two_button_dialog(const MenuFonts& fonts, const ImageBank& images,
                                                  std::string_view title, std::string_view body,
                                                  std::string_view first_label,
                                                  std::string_view second_label, uint64_t hovered,
                                                  uint8_t state);

// Screen rectangles of the dialogs' buttons. The two-button dialogs and the
// pause dialog stand at (143, 142), the options dialog at (143, 26).
std::optional<vexo::Rect> one_button_rect(const MenuFonts& fonts, const ImageBank& images,
                                          std::string_view body);
std::optional<std::pair<vexo::Rect, vexo::Rect>> two_button_rects(const MenuFonts& fonts,
                                                                  const ImageBank& images,
                                                                  std::string_view body);
// Help, Back to Main Menu, OK.
std::array<vexo::Rect, 3> options_button_rects();

// The picture of a key with its screen position, from the cache or composed
// and cached now; none when its fonts or images are missing (and nothing is
// cached then).
std::optional<MenuCanvas> menu_canvas(MenuFonts& fonts, const ImageBank& images,
                                      const MenuKey& key);

}  // namespace finwhirl::app
