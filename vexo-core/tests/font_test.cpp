/*
 * Checks the reader of font descriptor texts, which turns statements such as CreateLayer and
 * LayerSetCharWidths into a FontDescriptor of layers with glyphs and kerning. Small helpers pass a
 * text to parse_font_descriptor and hand back the descriptor, the error or the error's text. The
 * tests go from the text's form through commands, definitions and error lines to a randomized
 * comparison with a simple model. The last ones hold very large inputs to limits on entries, image
 * names and time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gendata/fonts.hpp"
#include "vexo/font.hpp"

namespace {

using vexo::FontDescriptor;
using vexo::FontError;
using vexo::FontLayer;
using vexo::Glyph;

// Hands the characters over as raw bytes with their length, so a NUL in the middle does not end
// the text. The span only borrows the text.
vexo::Result<FontDescriptor, FontError> parse(std::string_view text) {
    return vexo::parse_font_descriptor(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A text that fails is recorded with its error, and an empty descriptor comes back so that the
// test can go on. Callers therefore assert the number of layers or use at() before they look into
// one.
FontDescriptor parse_ok(std::string_view text) {
    auto r = parse(text);
    EXPECT_TRUE(r.ok()) << text << "\n -> " << (r.ok() ? "" : vexo::font_error_text(r.error()));
    return r.ok() ? *r : FontDescriptor{};
}

// The error's text, or "ok" when the text reads.
std::string error_text(std::string_view text) {
    auto r = parse(text);
    return r.ok() ? "ok" : vexo::font_error_text(r.error());
}

// A layer just as CreateLayer leaves it: a name, with everything else at its default.
FontLayer named_layer(std::string name) {
    FontLayer layer;
    layer.name = std::move(name);
    return layer;
}

// The counterpart of parse_ok: a text that reads without error is recorded as a failure and gives
// a default FontError.
FontError parse_err(std::string_view text) {
    auto r = parse(text);
    EXPECT_FALSE(r.ok()) << text;
    return r.ok() ? FontError{} : r.error();
}

TEST(FontDescriptor, EmptyTextsGiveNoLayers) {
    for (const char* text : {"", "  \t\r\n\f", "// a comment", "// one\n// two\n\n", "//"}) {
        EXPECT_EQ(parse_ok(text), FontDescriptor{}) << text;
    }
    // The command may be repeated, and the last value stands.
    EXPECT_EQ(parse_ok("SetDefaultPointSize 9; SetDefaultPointSize 10;").default_point_size, 10);
}

TEST(FontDescriptor, ALayerWithImageAndWidths) {
    FontDescriptor d = parse_ok(
        "CreateLayer Main;\n"
        "LayerSetImage Main \"images/font.png\";\n"
        "LayerSetCharWidths Main ('A', 'B') (7, 8);\n");
    FontLayer expected;
    expected.name = "Main";
    expected.image_name = "images/font.png";
    expected.glyphs['A'].advance = 7;
    expected.glyphs['B'].advance = 8;
    // The 0 is the default point size of a text that does not set one.
    EXPECT_EQ(d, (FontDescriptor{{expected}, 0}));
}

TEST(FontDescriptor, ReadsEveryCommandAsTheTestDataWriterWritesThem) {
    gendata::FontRecipe font;
    // The backslash and the double quotes must survive being escaped by the writer and read back.
    font.image = "dir\\Font \"12\".png";
    font.default_point_size = 12;
    font.ascent = 11;
    font.ascent_padding = -1;
    font.line_spacing_offset = 3;
    font.point_size = 13;
    // After the character come the four image map numbers, the two offsets and the width, in the
    // order of Glyph's fields. The quote and the backslash are here because they need escaping
    // inside a quoted string.
    font.glyphs = {{'a', 1, 2, 3, 4, 5, 6, 7},
                   {'\'', 8, 9, 10, 11, -12, -13, 14},
                   {'\\', 0, 0, 1, 1, 0, 0, 2}};
    font.kerning = {{'a', '\'', -1}, {'"', 'a', 2}};
    FontDescriptor d = parse_ok(gendata::font_descriptor_text(font));
    ASSERT_EQ(d.layers.size(), 1u);
    const FontLayer& l = d.layers[0];
    EXPECT_EQ(d.default_point_size, 12);
    EXPECT_EQ(l.name, "Main");
    EXPECT_EQ(l.image_name, "dir\\Font \"12\".png");
    EXPECT_EQ(l.ascent, 11);
    EXPECT_EQ(l.ascent_padding, -1);
    EXPECT_EQ(l.line_spacing_offset, 3);
    EXPECT_EQ(l.point_size, 13);
    const std::map<uint8_t, Glyph> glyphs = {{'a', {1, 2, 3, 4, 5, 6, 7}},
                                             {'\'', {8, 9, 10, 11, -12, -13, 14}},
                                             {'\\', {0, 0, 1, 1, 0, 0, 2}}};
    EXPECT_EQ(l.glyphs, glyphs);
    const std::map<std::pair<uint8_t, uint8_t>, int32_t> kerning = {{{'a', '\''}, -1},
                                                                    {{'"', 'a'}, 2}};
    EXPECT_EQ(l.kerning, kerning);
}

TEST(FontDescriptor, ListsTakeAnyMixOfSeparators) {
    // Commas count as nothing more than space: they may be missing, doubled, leading or trailing,
    // and line breaks and comments may stand between items. Strings in either kind of quotes may
    // also touch each other.
    const char* const forms[] = {
        "('A','B','C') (1,2,3)",
        "( 'A' 'B' 'C' ) ( 1 2 3 )",
        "(,'A',,\n'B' , 'C',) (\n1, // one\n2 // two\n,3,)",
        "(\"A\"'B'\"C\")(1 2,3)",
    };
    for (const char* form : forms) {
        FontDescriptor d =
            parse_ok(std::string("CreateLayer M; LayerSetCharWidths M ") + form + ";");
        ASSERT_EQ(d.layers.size(), 1u);
        std::map<uint8_t, Glyph> expected;
        expected['A'].advance = 1;
        expected['B'].advance = 2;
        expected['C'].advance = 3;
        EXPECT_EQ(d.layers[0].glyphs, expected) << form;
    }
}

TEST(FontDescriptor, ValuesNeedNoSpaceBetweenThem) {
    FontDescriptor d = parse_ok(
        "Define X-5;CreateLayer M;LayerSetAscent M X;"
        "LayerSetImageMap M('a')((1,2,3,4));"
        "LayerSetCharOffsets M('a')((-1-2));"
        "LayerSetPointSize M 5Extra;");  // 5 then the identifier Extra, which is ignored
    ASSERT_EQ(d.layers.size(), 1u);
    // X-5 is cut into the name X and the integer -5, as a minus sign cannot be part of a name.
    EXPECT_EQ(d.layers[0].ascent, -5);
    EXPECT_EQ(d.layers[0].point_size, 5);
    // (-1-2) is a list of two integers and not a subtraction. The width stays 0 because no command
    // sets it.
    EXPECT_EQ(d.layers[0].glyphs.at('a'), (Glyph{1, 2, 3, 4, -1, -2, 0}));
}

TEST(FontDescriptor, StringsAreBytesAndReadAsLatin1Text) {
    FontDescriptor d = parse_ok(
        "CreateLayer M;\n"
        "LayerSetImage M 'a\\'b\\\\c\\n\"d\n\xE9';\n"  // an escaped quote, a backslash, a plain n
        "LayerSetCharWidths M ('\xE9', \"\\\"\", '\xFF', '\\\\') (1, 2, 3, 4);");
    ASSERT_EQ(d.layers.size(), 1u);
    // A backslash makes the next character stand for itself, so \n gives a plain n, while the real
    // line feed is kept. The byte 0xE9 is one Latin-1 character and is stored as two bytes of
    // UTF-8.
    EXPECT_EQ(d.layers[0].image_name, "a'b\\cn\"d\n\xC3\xA9");
    std::vector<uint8_t> bytes;
    for (const auto& [b, g] : d.layers[0].glyphs) bytes.push_back(b);
    // Glyph keys stay single bytes, unlike the image name: 0xE9 is one key here. The map hands
    // them out in ascending order.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'"', '\\', 0xE9, 0xFF}));
    EXPECT_EQ(d.layers[0].glyphs.at(0xFF).advance, 3);
    // Any byte can stand inside a string, NUL included.
    const std::string nul = std::string("CreateLayer M; LayerSetImage M \"a") + '\0' + "b\";";
    // The expected text is built with its length, 3, since a plain literal would end at the NUL.
    EXPECT_EQ(parse_ok(nul).layers.at(0).image_name, std::string("a\0b", 3));
}

TEST(FontDescriptor, ErrorsOfTheTextsForm) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The reported line depends on the error. An unterminated string is placed where it opens, an
    // unterminated list where the text ends, and a missing semicolon at the first value of its
    // statement. Integers must fit in 32 bits with their sign, so 2147483648 fails while
    // -2147483648 reads. A plus sign does not start a number.
    const Case cases[] = {
        {"X 'abc", "line 1: unterminated string"},
        {"X \"a\\\"", "line 1: unterminated string"},
        {"X 'a\\", "line 1: unterminated string"},
        {"\n\nX 'a\nb\nc", "line 3: unterminated string"},  // line feeds in strings do not count
        {"X (1, (2,\n3)\n", "line 3: unterminated list"},
        {"X -;", "line 1: bad integer `-`"},
        {"X --1;", "line 1: bad integer `-`"},
        {"X 2147483648;", "line 1: bad integer `2147483648`"},
        {"X -2147483649;", "line 1: bad integer `-2147483649`"},
        {"\nX 99999999999999999999999;", "line 2: bad integer `99999999999999999999999`"},
        {"X +1;", "line 1: unexpected character `+`"},
        {"X 1, 2;", "line 1: unexpected character `,`"},
        {"X 1);", "line 1: unexpected character `)`"},
        {"X (1;);", "line 1: unexpected character `;`"},
        {"X / 2;", "line 1: unexpected character `/`"},
        {"X\v1;", "line 1: unexpected character `\v`"},
        {"X \xE9;", "line 1: unexpected character `\xC3\xA9`"},
        {"X\n\n// the end", "line 1: missing `;`"},
        {"A;\nB 1\n2\n3", "line 2: missing `;`"},
        // The whole text is cut into statements first.
        {"Foo;\nX 'open", "line 2: unterminated string"},
    };
    // The Latin-1 byte 0xE9 is shown in the message as UTF-8, like the image names.
    for (const Case& c : cases) EXPECT_EQ(error_text(c.text), c.error) << c.text;
    // The smallest integer reads; the statement then fails.
    EXPECT_EQ(error_text("X -2147483648;"), "line 1: X: expected layer name");
}

TEST(FontDescriptor, StatementsAndCommandWords) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases fix the order of the checks: a command word first, then an argument, then a layer
    // name of the right form, then a layer that exists, and only then whether the command is
    // known. So `Foo Main;` complains about the layer until Main has been created.
    const Case cases[] = {
        {";", "line 1: statement must start with a command"},
        {"\n5 M;", "line 2: statement must start with a command"},
        {"'CreateLayer' M;", "line 1: statement must start with a command"},
        {"(CreateLayer) M;", "line 1: statement must start with a command"},
        {"Foo;", "line 1: Foo: missing argument 1"},
        {"CreateLayer;", "line 1: CreateLayer: missing argument 1"},
        {"SetDefaultPointSize;", "line 1: SetDefaultPointSize: missing argument 1"},
        {"LayerSetAscent;", "line 1: LayerSetAscent: missing argument 1"},
        {"Foo 5;", "line 1: Foo: expected layer name"},
        {"Foo 'Main';", "line 1: Foo: expected layer name"},
        {"Foo Main;", "line 1: unknown layer `Main`"},
        {"CreateLayer Main; Foo Main;", "line 1: unknown command `Foo`"},
        {"createlayer Main;", "line 1: unknown layer `Main`"},
        {"CreateLayer Main; createlayer Main;", "line 1: unknown command `createlayer`"},
        {"CreateLayer Main; LayerSetAscent main 1;", "line 1: unknown layer `main`"},
        {"CreateLayer 5;", "line 1: CreateLayer: layer name must be an identifier"},
        {"CreateLayer (M);", "line 1: CreateLayer: layer name must be an identifier"},
        {"SetDefaultPointSize 'x';", "line 1: SetDefaultPointSize: expected integer"},
        {"SetDefaultPointSize Size;", "line 1: undefined name `Size`"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(c.text), c.error) << c.text;
}

TEST(FontDescriptor, DefineChecksItsForm) {
    // The form is one bare name and exactly one value, and anything else gets the same message.
    for (const char* text :
         {"Define;", "Define A;", "Define A 1 2;", "Define 'A' 1;", "Define 1 1;"}) {
        EXPECT_EQ(error_text(text), "line 1: Define: expected `Define <name> <value>`") << text;
    }
    EXPECT_EQ(error_text("\nDefine A B;"), "line 2: undefined name `B`");
    // The value is looked up before the name is set, so a name cannot be defined by itself.
    EXPECT_EQ(error_text("Define A A;"), "line 1: undefined name `A`");
}

TEST(FontDescriptor, OnlyMarkedArgumentsAreResolved) {
    // Definitions keep the value at the time they are made.
    EXPECT_EQ(
        parse_ok("Define A 1; Define B A; Define A 2; SetDefaultPointSize B;").default_point_size,
        1);
    // Command words, layer names and Define names are never resolved.
    FontDescriptor d = parse_ok(
        "Define CreateLayer 5; Define Main 7; Define LayerSetAscent 9;\n"
        "CreateLayer Main; LayerSetAscent Main 3; Define Main 'x'; LayerSetPointSize Main 4;");
    ASSERT_EQ(d.layers.size(), 1u);
    // If the layer name were looked up, CreateLayer would receive 7 and refuse it, since a layer
    // name must be an identifier.
    EXPECT_EQ(d.layers[0].name, "Main");
    EXPECT_EQ(d.layers[0].ascent, 3);
    EXPECT_EQ(d.layers[0].point_size, 4);
    // A whole list may be a defined name; its items are never resolved.
    d = parse_ok(
        "Define C ('a', 'b'); Define W (7, 8); Define Img \"f.png\"; Define Size 12;\n"
        "CreateLayer M; LayerSetCharWidths M C W; LayerSetImage M Img; LayerSetAscent M Size;");
    // C and W stand for whole lists here, and their items are paired by position, so 'b' gets 8.
    EXPECT_EQ(d.layers.at(0).glyphs.at('b').advance, 8);
    EXPECT_EQ(d.layers[0].image_name, "f.png");
    EXPECT_EQ(d.layers[0].ascent, 12);
    // W has a value, but inside the parentheses it stays a bare name, and a bare name is not an
    // integer.
    EXPECT_EQ(error_text("Define W 7;\nCreateLayer M;\nLayerSetCharWidths M ('a') (W);"),
              "line 3: LayerSetCharWidths: expected integer");
    EXPECT_EQ(error_text("Define A 'a';\nCreateLayer M;\nLayerSetCharWidths M (A) (1);"),
              "line 3: LayerSetCharWidths: expected single-character list");
    EXPECT_EQ(error_text("CreateLayer M;\nLayerSetImage M Name;"), "line 2: undefined name `Name`");
    EXPECT_EQ(error_text("CreateLayer M;\nLayerSetCharWidths M Chars (1);"),
              "line 2: undefined name `Chars`");
    EXPECT_EQ(error_text("CreateLayer M;\nLayerSetCharWidths M ('a') Widths;"),
              "line 2: undefined name `Widths`");
}

TEST(FontDescriptor, CommandArgumentErrors) {
    struct Case {
        const char* statement;  // after "CreateLayer M;\n"
        const char* error;
    };
    // The order of checks differs between commands. For characters the whole first list is checked
    // before a third argument is asked for, so ('ab') alone already fails on its item. For kerning
    // only its being a list is checked early: ('ab') alone lacks argument 3, and a faulty pair
    // shows up after the counts have matched. A tuple's length is checked before its members.
    const Case cases[] = {
        {"LayerSetImage M;", "LayerSetImage: missing argument 2"},
        {"LayerSetImage M 5;", "LayerSetImage: expected image name string"},
        {"LayerSetImage M Img;", "undefined name `Img`"},
        {"LayerSetAscent M;", "LayerSetAscent: missing argument 2"},
        {"LayerSetAscent M 'x';", "LayerSetAscent: expected integer"},
        {"LayerSetAscentPadding M (1);", "LayerSetAscentPadding: expected integer"},
        {"LayerSetPointSize M \"1\";", "LayerSetPointSize: expected integer"},
        {"LayerSetLineSpacingOffset M;", "LayerSetLineSpacingOffset: missing argument 2"},
        {"LayerSetCharWidths M;", "LayerSetCharWidths: missing argument 2"},
        {"LayerSetCharWidths M 'a' (1);", "LayerSetCharWidths: expected list"},
        {"LayerSetCharWidths M ('ab');", "LayerSetCharWidths: expected single-character list"},
        {"LayerSetCharWidths M ('a', '');", "LayerSetCharWidths: expected single-character list"},
        {"LayerSetCharWidths M ('a', 1) 5;", "LayerSetCharWidths: expected single-character list"},
        {"LayerSetCharWidths M ('a');", "LayerSetCharWidths: missing argument 3"},
        {"LayerSetCharWidths M ('a') 5;", "LayerSetCharWidths: expected list"},
        {"LayerSetCharWidths M ('a', 'b', 'c') (1, 2);",
         "LayerSetCharWidths: 3 chars but 2 values"},
        {"LayerSetCharWidths M () (1);", "LayerSetCharWidths: 0 chars but 1 values"},
        {"LayerSetCharWidths M ('a', 'b') (1, 'x');", "LayerSetCharWidths: expected integer"},
        {"LayerSetImageMap M ('a') ((1, 2, 3));", "LayerSetImageMap: expected 4-tuple"},
        {"LayerSetImageMap M ('a') ((1, 2, 3, 4, 5));", "LayerSetImageMap: expected 4-tuple"},
        {"LayerSetImageMap M ('a') (1);", "LayerSetImageMap: expected list"},
        {"LayerSetImageMap M ('a') ((1, 2, 3, '4'));", "LayerSetImageMap: expected integer"},
        {"LayerSetCharOffsets M ('a') ((1, 2, 3));", "LayerSetCharOffsets: expected 2-tuple"},
        {"LayerSetCharOffsets M ('a') (());", "LayerSetCharOffsets: expected 2-tuple"},
        {"LayerSetCharOffsets M ('a') ((1, (2)));", "LayerSetCharOffsets: expected integer"},
        // The first faulty value decides the message.
        {"LayerSetImageMap M ('a', 'b') ((1, 2), 7);", "LayerSetImageMap: expected 4-tuple"},
        {"LayerSetImageMap M ('a', 'b') (7, (1, 2));", "LayerSetImageMap: expected list"},
        {"LayerSetKerningPairs M;", "LayerSetKerningPairs: missing argument 2"},
        {"LayerSetKerningPairs M 'ab' (1);", "LayerSetKerningPairs: expected list"},
        {"LayerSetKerningPairs M ('ab');", "LayerSetKerningPairs: missing argument 3"},
        {"LayerSetKerningPairs M (1) 1;", "LayerSetKerningPairs: expected list"},
        {"LayerSetKerningPairs M ('ab') (1, 2);",
         "LayerSetKerningPairs: pair/value count mismatch"},
        {"LayerSetKerningPairs M ('a') (1);",
         "LayerSetKerningPairs: kerning pair must be a 2-char string"},
        {"LayerSetKerningPairs M ('abc') (1);",
         "LayerSetKerningPairs: kerning pair must be a 2-char string"},
        {"LayerSetKerningPairs M (ab) (1);",
         "LayerSetKerningPairs: kerning pair must be a 2-char string"},
        {"LayerSetKerningPairs M ('ab') ('1');", "LayerSetKerningPairs: expected integer"},
        // Pair by pair, each pair before its value.
        {"LayerSetKerningPairs M ('ab', 'c') (1, 'x');",
         "LayerSetKerningPairs: kerning pair must be a 2-char string"},
        {"LayerSetKerningPairs M ('ab', 'c') ('x', 1);", "LayerSetKerningPairs: expected integer"},
        {"LayerSetKerningPairs M ('a', 'cd') (1, 'x');",
         "LayerSetKerningPairs: kerning pair must be a 2-char string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_text(std::string("CreateLayer M;\n") + c.statement),
                  std::string("line 2: ") + c.error)
            << c.statement;
    }
    // Arguments beyond those a command uses are ignored.
    EXPECT_EQ(error_text("CreateLayer M extra (1);\nLayerSetAscent M 1 'x' ();\n"
                         "LayerSetCharWidths M ('a') (1) junk;"),
              "ok");
}

TEST(FontDescriptor, LaterValuesWin) {
    FontDescriptor d = parse_ok(
        "CreateLayer M;\n"
        "LayerSetImage M 'one'; LayerSetImage M 'two';\n"
        "LayerSetCharWidths M ('a', 'b', 'a') (1, 2, 3);\n"
        "LayerSetImageMap M ('b') ((5, 6, 7, 8));\n"
        "LayerSetCharOffsets M ('c') ((-1, -2));\n"
        "LayerSetCharWidths M ('b') (9);\n"
        "LayerSetKerningPairs M ('ab', 'ba', 'ab') (1, 2, 3);\n");
    const FontLayer& l = d.layers.at(0);
    EXPECT_EQ(l.image_name, "two");
    // Each command writes only its own fields. 'a' is listed twice, so its width goes from 1 to 3,
    // and 'b' keeps its image map when its width changes from 2 to 9. 'c' gets a glyph from its
    // offsets alone.
    const std::map<uint8_t, Glyph> glyphs = {
        {'a', {0, 0, 0, 0, 0, 0, 3}}, {'b', {5, 6, 7, 8, 0, 0, 9}}, {'c', {0, 0, 0, 0, -1, -2, 0}}};
    EXPECT_EQ(l.glyphs, glyphs);
    const std::map<std::pair<uint8_t, uint8_t>, int32_t> kerning = {{{'a', 'b'}, 3},
                                                                    {{'b', 'a'}, 2}};
    EXPECT_EQ(l.kerning, kerning);
}

TEST(FontDescriptor, KerningCommandsApplyInOrderWhateverTheirLists) {
    // P and Q name the same list. Giving the same lists again must still write their values,
    // because other commands have changed those pairs in between.
    FontDescriptor d = parse_ok(
        "Define P ('AB', 'AC'); Define Q P; Define One (1, 2);\n"
        "CreateLayer M; CreateLayer N;\n"
        "LayerSetKerningPairs M P One;\n"
        "LayerSetKerningPairs N P (10, 20);\n"
        "LayerSetKerningPairs M ('AB', 'XY') (5, 6);\n"
        "LayerSetKerningPairs M Q (7, 8);\n"  // the same list again
        "LayerSetKerningPairs M ('AC') (9);\n"
        "LayerSetKerningPairs N ('AC') (30);\n"
        "LayerSetKerningPairs M P One;\n"  // the first command repeated
        "LayerSetKerningPairs M ('AB') (11);\n");
    using K = std::map<std::pair<uint8_t, uint8_t>, int32_t>;
    // On M, AB goes 1, 5, 7, 1, 11 and AC goes 2, 8, 9, 2. Skipping the repeated first command as
    // already done would leave AC at 9.
    EXPECT_EQ(d.layers.at(0).kerning, (K{{{'A', 'B'}, 11}, {{'A', 'C'}, 2}, {{'X', 'Y'}, 6}}));
    // N has its own values although it shares the list P: AC goes from 20 to 30, and nothing set
    // on M shows up here.
    EXPECT_EQ(d.layers.at(1).kerning, (K{{{'A', 'B'}, 10}, {{'A', 'C'}, 30}}));
}

// Random descriptors of a few layers and shared lists, against a plain
// reading that applies every command at once.
TEST(FontDescriptor, SharedListsGiveTheSameResultAsApplyingEachCommand) {
    // The fixed seed makes each run test the same 200 texts. Taking the remainder, rather than a
    // library distribution, keeps them the same with other standard libraries too.
    std::mt19937 rng(7);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
    for (int round = 0; round < 200; ++round) {
        // The third layer repeats the name L0. Commands reach the first layer of a name, so this
        // one must stay empty to the end.
        std::string text = "CreateLayer L0; CreateLayer L1; CreateLayer L0;\n";
        std::vector<std::vector<std::string>> pair_lists(3), char_lists(3);
        for (int i = 0; i < 3; ++i) {
            std::string pairs, chars;
            const int n = 1 + pick(4);
            for (int k = 0; k < n; ++k) {
                // Pairs are drawn from only three letters and single characters from four, so
                // lists often repeat a key or share one with another list. Those are the cases
                // where the order of writing shows.
                pair_lists[i].push_back(std::string{static_cast<char>('a' + pick(3)),
                                                    static_cast<char>('a' + pick(3))});
                char_lists[i].push_back(std::string(1, static_cast<char>('a' + pick(4))));
                pairs += " '";
                pairs += pair_lists[i].back();
                pairs += '\'';
                chars += " '";
                chars += char_lists[i].back();
                chars += '\'';
            }
            text += "Define P" + std::to_string(i) + " (" + pairs + ");\n";
            text += "Define C" + std::to_string(i) + " (" + chars + ");\n";
        }
        // The plain model: one map for each of the first two layers, written at the same moment as
        // the command's text is added.
        std::map<std::pair<uint8_t, uint8_t>, int32_t> kerning[2];
        std::map<uint8_t, Glyph> glyphs[2];
        for (int s = 0; s < 12; ++s) {
            const int layer = pick(2);
            const int list = pick(3);
            const bool kern = pick(2) == 0;
            const auto& keys = kern ? pair_lists[list] : char_lists[list];
            std::string values;
            // Values are drawn to the length of the chosen list, as a different count would be an
            // error. Writing them in list order lets the last of a repeated key win.
            for (size_t k = 0; k < keys.size(); ++k) {
                const int32_t v = pick(100);
                values += ' ';
                values += std::to_string(v);
                if (kern) {
                    kerning[layer][{static_cast<uint8_t>(keys[k][0]),
                                    static_cast<uint8_t>(keys[k][1])}] = v;
                } else {
                    // Only the advance is set, since the random texts use no other glyph command.
                    glyphs[layer][static_cast<uint8_t>(keys[k][0])].advance = v;
                }
            }
            text += std::string(kern ? "LayerSetKerningPairs L" : "LayerSetCharWidths L") +
                    std::to_string(layer) + (kern ? " P" : " C") + std::to_string(list) + " (" +
                    values + ");\n";
        }
        FontDescriptor d = parse_ok(text);
        ASSERT_EQ(d.layers.size(), 3u);
        for (int layer = 0; layer < 2; ++layer) {
            EXPECT_EQ(d.layers[layer].kerning, kerning[layer]) << text;
            EXPECT_EQ(d.layers[layer].glyphs, glyphs[layer]) << text;
        }
        // Had any command gone to the last L0 instead of the first, this layer would hold glyphs
        // or kerning.
        EXPECT_EQ(d.layers[2], named_layer("L0"));
    }
}

TEST(FontDescriptor, LayerCommandsChangeTheFirstLayerOfAName) {
    FontDescriptor d = parse_ok(
        "CreateLayer A; CreateLayer B; CreateLayer A;\n"
        "LayerSetAscent A 4; LayerSetImage A 'i'; LayerSetCharWidths A ('x') (1);");
    ASSERT_EQ(d.layers.size(), 3u);
    EXPECT_EQ(d.layers[0].ascent, 4);
    EXPECT_EQ(d.layers[0].image_name, "i");
    EXPECT_EQ(d.layers[1], named_layer("B"));
    // The second A is still as it was created, although three commands named A.
    EXPECT_EQ(d.layers[2], named_layer("A"));
}

TEST(FontDescriptor, LinesFollowTheStatementsFirstValue) {
    // A line feed inside a string is not counted: the error after it is
    // reported one line low.
    EXPECT_EQ(error_text("CreateLayer M;\nLayerSetImage M 'two\nlines';\nLayerSetAscent M 'x';"),
              "line 3: LayerSetAscent: expected integer");
    EXPECT_EQ(error_text("CreateLayer M;\n// comment\n\n   LayerSetAscent\nM\n'x';"),
              "line 4: LayerSetAscent: expected integer");
    EXPECT_EQ(error_text("CreateLayer M;\r\n\r\nLayerSetAscent M 'x';"),
              "line 3: LayerSetAscent: expected integer");
    EXPECT_EQ(error_text("CreateLayer M;\r\rLayerSetAscent M 'x';"),
              "line 1: LayerSetAscent: expected integer");
}

TEST(FontDescriptor, ErrorTexts) {
    EXPECT_EQ(vexo::font_error_text(FontError{FontError::Parse{4, "missing `;`"}}),
              "line 4: missing `;`");
    EXPECT_EQ(vexo::font_error_text(FontError{FontError::UndefinedName{1, "W"}}),
              "line 1: undefined name `W`");
    EXPECT_EQ(vexo::font_error_text(FontError{FontError::UnknownLayer{12, "Outline"}}),
              "line 12: unknown layer `Outline`");
    EXPECT_EQ(vexo::font_error_text(
                  FontError{FontError::Command{3, "LayerSetAscent", "expected integer"}}),
              "line 3: LayerSetAscent: expected integer");
    // The error is compared as a value here, so the line, the command and the message are checked
    // as separate fields.
    EXPECT_EQ(parse_err("\n\nCreateLayer M; LayerSetAscent M 'x';"),
              (FontError{FontError::Command{3, "LayerSetAscent", "expected integer"}}));
    // line() works without asking which kind of error it is. This one is an unknown layer.
    EXPECT_EQ(parse_err("Foo Bar;").line(), 1u);
}

// A quoted string of the given bytes.
std::string quoted_bytes(std::string_view bytes) {
    std::string out = "'";
    for (char c : bytes) {
        // Only the closing quote and the backslash need escaping. Other bytes can stand as they
        // are, line feeds included, and since those are not counted inside strings, the expected
        // line numbers below still hold.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

TEST(FontDescriptor, GlyphsKerningAndImageNamesOfAllLayersTogetherAreBounded) {
    const auto start = std::chrono::steady_clock::now();
    // Glyphs and kerning pairs share one budget, so both kinds of command give this message, with
    // the line and name of the command that went over.
    const auto budget_error = [](uint64_t line, std::string command) {
        return FontError{
            FontError::Command{line, std::move(command), "too many glyphs and kerning pairs"}};
    };
    const auto layer = [](size_t i) { return "L" + std::to_string(i); };

    // Every byte pair in one shared list: each layer given it holds 65,536
    // kerning pairs, and every layer of a 2 MB file could be given it.
    std::string pairs = "Define P (";
    std::string zeros = "Define Z (";
    // 256 * 256 = 65,536 pairs, with one zero for each, so the lengths of P and Z match.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            pairs += quoted_bytes(std::string{static_cast<char>(a), static_cast<char>(b)}) + ",";
            zeros += "0,";
        }
    }
    pairs += ");\n";
    zeros += ");\n";
    {
        // The number of layers that use up the limit exactly. This relies on the limit being a
        // multiple of 65,536, else the single glyph added below could still fit.
        const size_t fitting = vexo::kFontEntryLimit / 65536;
        std::string text = pairs + zeros;  // lines 1 and 2; layer i on line 3 + i
        for (size_t i = 0; i < fitting; ++i) {
            text += "CreateLayer " + layer(i) + "; LayerSetKerningPairs " + layer(i) + " P Z;\n";
        }
        // A list given again to a layer adds nothing to it.
        const std::string at_limit = text + "LayerSetKerningPairs L0 P Z;\n";
        FontDescriptor d = parse_ok(at_limit);
        ASSERT_EQ(d.layers.size(), fitting);
        EXPECT_EQ(d.layers.back().kerning.size(), 65536u);
        EXPECT_EQ(parse_err(at_limit + "LayerSetCharWidths L0 ('a') (1);"),
                  budget_error(4 + fitting, "LayerSetCharWidths"));
        // Grows the text to about 2 MB, with far more layers than fit. The error must still name
        // the first layer too many, so reading stops there instead of building the rest.
        while (text.size() < 2'000'000) {
            const size_t i = text.size();  // any fresh name
            text += "CreateLayer " + layer(i) + "; LayerSetKerningPairs " + layer(i) + " P Z;\n";
        }
        EXPECT_EQ(parse_err(text), budget_error(3 + fitting, "LayerSetKerningPairs"));
    }

    // Every byte as a character: each layer given the lists holds 256
    // glyphs, counted once whichever commands set them.
    {
        std::string text = "Define C (";
        for (int c = 0; c < 256; ++c) text += quoted_bytes(std::string(1, static_cast<char>(c))) + ",";
        text += ");\nDefine W (";
        for (int c = 0; c < 256; ++c) text += std::to_string(c) + ",";
        text += ");\nDefine O (";
        for (int c = 0; c < 256; ++c) text += "(1,2),";
        text += ");\n";  // layer i on line 4 + i
        const size_t fitting = vexo::kFontEntryLimit / 256;
        // The loop runs one layer past the limit on purpose. The excess layer already fails on its
        // widths. Were the offsets counted as further glyphs, the budget would run out after half
        // as many layers.
        for (size_t i = 0; i <= fitting; ++i) {
            text += "CreateLayer " + layer(i) + "; LayerSetCharWidths " + layer(i) +
                    " C W; LayerSetCharOffsets " + layer(i) + " C O;\n";
        }
        EXPECT_EQ(parse_err(text), budget_error(4 + fitting, "LayerSetCharWidths"));
    }

    // Image names as stored (a byte above 127 takes two), replaced ones no
    // longer counted.
    {
        // 2^17 bytes of 0xE9 become 2^18 bytes of UTF-8, and it is this stored size that counts
        // against the limit.
        std::string text = "Define S '" + std::string(size_t{1} << 17, '\xE9') + "';\n";
        const size_t fitting = vexo::kFontImageNameLimit / (size_t{1} << 18);
        for (size_t i = 0; i < fitting; ++i) {
            text += "CreateLayer " + layer(i) + "; LayerSetImage " + layer(i) + " S;\n";
        }
        // Setting S on L0 again replaces a name of equal size and adds nothing. The one-byte name
        // on L1 gives back 2^18 - 1 bytes.
        text += "LayerSetImage L0 S; LayerSetImage L1 'x';\n";
        FontDescriptor d = parse_ok(text);
        ASSERT_EQ(d.layers.size(), fitting);
        EXPECT_EQ(d.layers[0].image_name->size(), size_t{1} << 18);
        EXPECT_EQ(d.layers[1].image_name, "x");
        // L1 freed room for all but one byte of another name.
        text += "CreateLayer X; LayerSetImage X S;\n";
        EXPECT_EQ(parse_err(text), (FontError{FontError::Command{
                                       3 + fitting, "LayerSetImage", "image names too long"}}));
        // Stored in full, 20,000 such names would take about 5 GB. The error has to stay at the
        // first one that does not fit.
        for (size_t i = fitting; i < 20000; ++i) {
            text += "CreateLayer " + layer(i) + "; LayerSetImage " + layer(i) + " S;\n";
        }
        EXPECT_EQ(parse_err(text).line(), 3 + fitting);
    }
    // A wide bound, meant to catch work that grows with layers times list length rather than to
    // measure speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(FontDescriptor, HostileTextsEndQuicklyWithoutDeepRecursion) {
    const auto start = std::chrono::steady_clock::now();
    // Deep nesting: unterminated, closed, and closed inside a statement.
    EXPECT_EQ(error_text(std::string(100000, '(')), "line 1: unterminated list");
    // 200,000 nested lists would exhaust the stack if each level took a call, whether in reading,
    // copying or destroying them.
    const std::string deep = std::string(200000, '(') + std::string(200000, ')');
    // The outermost list has one item, which matches the one character, so the counts agree. That
    // item is itself a list of one item where two are needed.
    EXPECT_EQ(error_text("Define D " + deep + "; CreateLayer M; LayerSetCharOffsets M ('a') D;"),
              "line 1: LayerSetCharOffsets: expected 2-tuple");
    EXPECT_EQ(error_text("X " + deep + ";"), "line 1: X: expected layer name");

    // One large list brought back by many definitions and commands: the
    // values are shared, not copied per use, and worked out once.
    std::string text = "CreateLayer M;\nDefine C (";
    // 100,000 items but only 26 different characters, so the result stays small while the work for
    // one use is large.
    for (int i = 0; i < 100000; ++i) {
        text += '\'';
        text += static_cast<char>('a' + i % 26);
        text += "',";
    }
    text += ");\nDefine W (";
    for (int i = 0; i < 100000; ++i) text += std::to_string(i % 50) + ",";
    text += ");\nDefine P (";
    for (int i = 0; i < 100000; ++i) {
        // The first letter changes with each item and the second after every 26, so the list runs
        // through all 26 * 26 = 676 pairs again and again.
        text += '\'';
        text += static_cast<char>('a' + i % 26);
        text += static_cast<char>('a' + (i / 26) % 26);
        text += "',";
    }
    text += ");\n";
    // Applied item by item, the three large commands and definitions in these 20,000 rounds would
    // mean billions of steps. The short kerning command between two uses of P changes a pair, so
    // the repeats of P and W cannot simply be dropped.
    for (int i = 0; i < 20000; ++i) {
        text += "Define D" + std::to_string(i) + " C; LayerSetCharWidths M D" + std::to_string(i) +
                " W;";
        text += "LayerSetKerningPairs M P W; LayerSetKerningPairs M ('ab') (1);\n";
    }
    FontDescriptor d = parse_ok(text);
    ASSERT_EQ(d.layers.size(), 1u);
    EXPECT_EQ(d.layers[0].glyphs.size(), 26u);
    EXPECT_EQ(d.layers[0].glyphs.at('a').advance, (99996 % 50));  // the last 'a' is item 99996
    EXPECT_EQ(d.layers[0].kerning.size(), 676u);
    // The last P and W command gives this pair 48: its last place in the list is item 99398, and
    // 99398 % 50 = 48. The short command after it must win with 1.
    EXPECT_EQ((d.layers[0].kerning.at({'a', 'b'})), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
