/*
 * Tests the start-up search for the game's folder, from the small text readers up to the whole
 * search, and then the error box. The reader tests use tables of inputs and expected results. The
 * search tests share a fixture that builds a small tree in a temporary folder and passes its
 * places to find_data_dir in a DiscoveryInputs, so each test decides which places exist. Several
 * of them call the search more than once on the same tree, where files left by one call are input
 * to the next. The error box tests put their own program first on PATH, or nothing at all, and
 * read back what arrived.
 */
#include "finwhirl_app/startup/setup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "finwhirl_app/platform/os.hpp"
#include "gendata/install.hpp"
#include "gendata/io.hpp"
#include "gendata/io.hpp"
#include "gendata/scoped_env.hpp"
#include "test_support.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace finwhirl::app {
namespace {

namespace fs = std::filesystem;

using test_support::TempDir;

// Binary mode keeps CR, LF and NUL bytes as they are on disk, which the exact comparisons below
// rely on. A file that cannot be opened gives an empty string, so a missing file shows up as a
// failed comparison.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A second copy of PATH_FILE_TEMPLATE, compared with it in WordForWord, so a change to that text
// has to be made here too. It ends in a line break, which lets tests append a path as a line of
// its own.
const std::string kTemplate =
    "# DuzeVuvivovu: where is your Finwhirl Marvo?\n"
    "# Put the path of the game folder (the one with \"images\", \"sounds\" and\n"
    "# \"properties\" in it) on a line below, for example:\n"
    "#   C:\\Program Files (x86)\\Steam\\steamapps\\common\\Finwhirl Marvo\n"
    "# Or leave this file alone and copy the game's files into the \"gameData\"\n"
    "# folder next to the program. Lines starting with # are ignored.\n";

// ---------------------------------------------------------------------------
// Readers and texts
// ---------------------------------------------------------------------------

TEST(PathFile, FirstPathLine) {
    // Blanks around the line go first, then the quotes at both ends, however many: the line "" /x
    // "" loses two on each side and keeps its inner blanks, while the quote inside "/x"y" stays. A
    // line of two quotes still counts as the path line and gives an empty path, which is not the
    // same as nullopt: the /x after it is not reached.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"", std::nullopt},
        {"\n\n   \n\t\r\n", std::nullopt},
        {kTemplate, std::nullopt},
        {kTemplate + "D:\\Games\\FM\n", "D:\\Games\\FM"},
        {"/games/fm", "/games/fm"},  // no LF after the last line
        {"  \"/games/finwhirl marvo\"  \r\n", "/games/finwhirl marvo"},
        {"\"\" /x \"\"\n", " /x "},  // blanks inside the quotes stay
        {"\"/x\"y\"\n", "/x\"y"},
        {"\"\"\n/x", ""},
        {"   # indented comment\n/x\n", "/x"},
        {"#a\r\n\r\n/x\r\n/y\r\n", "/x"},
        {"/a\rb\n", "/a\rb"},                                 // a CR inside the line stays
        {"\xE3\x80\x80\xC2\xA0/x\xE2\x80\xA8\v\f\n", "/x"},  // Unicode white space
        {"\xE2\x80\x8B/x\n", "\xE2\x80\x8B/x"},              // a zero-width space is not
        {"\xEF\xBB\xBF# comment\n/x\n", "/x"},               // a leading byte-order mark
        {"\xEF\xBB\xBF/x\n", "/x"},
        {"/x # not a comment\n", "/x # not a comment"},
    };
    // The brackets in the failure text make blanks and line breaks at the ends of a case visible.
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(first_path_line(text), expected) << "[" << text << "]";
    }
}

TEST(PathFile, ReadPathFile) {
    TempDir t;
    EXPECT_EQ(read_path_file(t.path / "missing.txt"), std::nullopt);
    EXPECT_EQ(read_path_file(t.path), std::nullopt);  // a folder, not a file

    // Template, indentation, quotes and CRLF come together here, as in a file edited by hand on
    // Windows.
    gendata::write_text(t.path / "good.txt", kTemplate + "  \"/games/\xC3\xA9t\xC3\xA9\"\r\n");
    // The expected path goes through path_from_utf8 because a path built from a plain char string
    // is read in the system's own code page on Windows, which need not be UTF-8.
    EXPECT_EQ(read_path_file(t.path / "good.txt"), path_from_utf8("/games/\xC3\xA9t\xC3\xA9"));

    // Not UTF-8 anywhere in the file: no path line, even before the bad byte.
    gendata::write_text(t.path / "latin1.txt", "/games/fm\n# caf\xE9\n");
    EXPECT_EQ(read_path_file(t.path / "latin1.txt"), std::nullopt);

#ifndef _WIN32
    // A pipe or a device is not read: no waiting for a writer, no endless
    // bytes.
    ASSERT_EQ(mkfifo((t.path / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(read_path_file(t.path / "pipe"), std::nullopt);
    fs::create_symlink("/dev/zero", t.path / "zero");
    EXPECT_EQ(read_path_file(t.path / "zero"), std::nullopt);
#endif
}

TEST(ReadFile, WholeFileWithinItsLimit) {
    TempDir t;
    const std::string bytes(70000, 'x');  // more than one read's chunk
    gendata::write_text(t.path / "big.txt", bytes);
    const auto whole = platform::read_file(t.path / "big.txt");
    ASSERT_TRUE(whole.ok()) << whole.error();
    EXPECT_EQ(std::string(whole->begin(), whole->end()), bytes);
    // The limit is inclusive: 70000 bytes pass with a limit of 70000 and fail with 69999. A file
    // over the limit gives an error, not its first part.
    EXPECT_TRUE(platform::read_file(t.path / "big.txt", bytes.size()).ok());
    const auto over = platform::read_file(t.path / "big.txt", bytes.size() - 1);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error(), "File too large");
    EXPECT_EQ(platform::read_file(t.path / "missing.txt").error(), "No such file or directory");
#ifndef _WIN32
    // Only regular files are read: no waiting for a pipe's writer, no
    // endless device.
    fs::create_symlink("/dev/zero", t.path / "zero");
    // The limit shows which check decides: the device is refused for its kind, not with "File too
    // large" after 100000 bytes were read.
    EXPECT_EQ(platform::read_file(t.path / "zero", 100000).error(), "not a regular file");
    gendata::make_fifo(t.path / "pipe");
    // Opening a pipe for reading normally blocks until someone opens it for writing, so a plain
    // open would hang here. The inner check looks at the error, the outer one at the call having
    // come back.
    EXPECT_TRUE(gendata::returns_without_a_writer(t.path / "pipe", [&] {
        EXPECT_EQ(platform::read_file(t.path / "pipe").error(), "not a regular file");
    }));
#endif
}

TEST(Utf8, Validation) {
    // The cases sit on the edges of the encoding: the highest code point passes and a sequence
    // just above the range fails. Empty text is valid, so an empty file is not refused for its
    // encoding.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x9F", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},
        {"a\xFF", false},
    };
    for (const auto& [bytes, ok] : cases) EXPECT_EQ(is_utf8(bytes), ok) << bytes;
}

TEST(SteamLibraries, PathLine) {
    // A line is cut at its quotes, blank pieces are dropped, and the first piece left must be
    // exactly path; the next one is the value. That is why path"/x" works without an opening
    // quote, while "path " fails: pieces are compared untrimmed. In the value two backslashes
    // become one, from left to right: runs of four, three and two come out as two, two and one,
    // the odd one of the three staying as it is.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"\t\t\"path\"\t\t\"D:\\\\Games\\\\Steam\"", "D:\\Games\\Steam"},
        {"\"path\" \"/mnt/steam\"\r", "/mnt/steam"},
        {"\"Path\"\t\"/mnt/steam\"", std::nullopt},  // the key is case-sensitive
        {"\"path\"", std::nullopt},
        {"\"label\"\t\"path\"", std::nullopt},
        {"\"path \"\t\"/x\"", std::nullopt},
        {"path \"/x\"", std::nullopt},  // the unquoted text is a piece too
        {"path\"/x\"", "/x"},
        {"\"path\" \"\" \"  \" \"/x\"", "/x"},  // empty and blank pieces are skipped
        {"\"path\" \"/x\" \"/y\"", "/x"},
        {"\"path\" \" /x \"", " /x "},
        {"\"path\"\t\"a\\\\\\\\b\\\\\\c\\\\\"", "a\\\\b\\\\c\\"},  // pairs left to right
        {"\"path\"\t\"C:\\Games\"", "C:\\Games"},                // a lone backslash stays
        {"", std::nullopt},
        {"\"\"\"\"", std::nullopt},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(vdf_path_line(line), expected) << "[" << line << "]";
    }
    // Cutting at the quotes gives an empty piece, a, a blank piece, an empty piece, b c and a last
    // blank; the two with text in them remain.
    EXPECT_EQ(vdf_quoted_tokens("\"a\" \t\"\"b c\" "), (std::vector<std::string_view>{"a", "b c"}));
}

TEST(SteamLibraries, WholeFile) {
    const std::string vdf =
        "\"libraryfolders\"\r\n"
        "{\r\n"
        "\t\"0\"\r\n"
        "\t{\r\n"
        "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n"
        "\t\t\"label\"\t\t\"\"\r\n"
        "\t\t\"apps\"\r\n"
        "\t\t{\r\n"
        "\t\t\t\"228980\"\t\t\"123\"\r\n"
        "\t\t}\r\n"
        "\t}\r\n"
        "\t\"1\" { \"path\" \"ignored: not first on its line\" }\r\n"
        "\t\"1\"\r\n"
        "\t{\r\n"
        "\t\t\"path\"\t\t\"E:\\\\SteamLibrary\"\r\n"
        "\t}\r\n"
        "\t\"2\"\n"
        "\t{\n"
        "\t\t\"path\"\t\t\"E:\\\\SteamLibrary\"\n"
        "\t}\n"
        "}";
    // Lines are judged one by one, with CRLF or LF, and the nesting of braces plays no part. The
    // one-line "1" entry is passed over because its first piece is 1. A library listed twice is
    // returned twice, in file order.
    EXPECT_EQ(vdf_library_paths(vdf),
              (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "E:\\SteamLibrary",
                                        "E:\\SteamLibrary"}));
    EXPECT_TRUE(vdf_library_paths("").empty());
}

TEST(Messages, WordForWord) {
    // The start-up code writes this text to disk and the tests below compare whole files with it,
    // so it is pinned here first.
    EXPECT_EQ(std::string(PATH_FILE_TEMPLATE), kTemplate);

    EXPECT_EQ(missing_data_message(fs::path("/opt/duze/gameData"), fs::path("/opt/duze/data-path.txt")),
              "DuzeVuvivovu needs your own copy of Finwhirl Marvo.\n"
              "\n"
              "Do one of these, then start it again:\n"
              "\n"
              "1. Copy the game's files (the folders \"images\", \"sounds\", \"properties\", "
              "\"data\" and the rest) into:\n"
              "   /opt/duze/gameData\n"
              "\n"
              "2. Or put the game folder's path into:\n"
              "   /opt/duze/data-path.txt\n"
              "\n"
              "3. Or start it with:  duzevuvivovu --data \"<game folder>\"\n");

    const std::string none = missing_data_message(std::nullopt, std::nullopt);
    // The text after each placeholder tells the two places apart: the one followed by "2." stands
    // for the gameData folder, the one followed by "3." for the path file.
    EXPECT_NE(none.find("into:\n   (not available)\n\n2."), std::string::npos) << none;
    EXPECT_NE(none.find("into:\n   (not available)\n\n3."), std::string::npos) << none;

    EXPECT_EQ(path_file_message("X is not an Finwhirl Marvo install (missing data)",
                                fs::path("/home/u/data-path.txt")),
              "X is not an Finwhirl Marvo install (missing data)\n\n"
              "The folder comes from /home/u/data-path.txt. Fix the path there.");

    EXPECT_EQ(path_or_unavailable(std::nullopt), "(not available)");
    EXPECT_EQ(path_or_unavailable(fs::path("rel/dir")), "rel/dir");
}

// ---------------------------------------------------------------------------
// find_data_dir: every place in its order
// ---------------------------------------------------------------------------

class Discovery : public ::testing::Test {
protected:
    TempDir tmp;
    // Members are initialised in the order they are declared, so tmp has to stay above the paths
    // built from it, and appdata above user_file.
    fs::path prog = tmp.path / "prog";
    fs::path appdata = tmp.path / "appdata";
    fs::path user_file = appdata / "duzevuvivovu" / "data-path.txt";
    // Places a test leaves unset stay empty, so the search does not pick up a real install through
    // the environment of the machine running the tests.
    DiscoveryInputs in;

    void SetUp() override {
        // Only the program's folder is created. The appdata folder is left out, so a test can tell
        // from its existence whether the search wrote there.
        fs::create_directories(prog);
        in.program_dir = prog;
        in.appdata = appdata;
    }

    // A usable install, or one that lacks the named entry.
    fs::path install(const fs::path& dir, const char* without = nullptr) {
        gendata::write_install(dir);
        // remove_all takes a single file as well as a folder with its contents, so either kind of
        // entry can be named.
        if (without) fs::remove_all(dir / without);
        return dir;
    }

    // The missing entry is part of the text, so these comparisons also pin which entry the check
    // reports.
    static std::string not_an_install(const fs::path& dir, const char* missing) {
        return dir.string() + " is not an Finwhirl Marvo install (missing " + missing + ")";
    }

    std::string missing_message(const std::optional<fs::path>& named) {
        return missing_data_message(prog / "gameData", named);
    }
};

TEST_F(Discovery, DataOptionDecidesAlone) {
    const fs::path good = install(tmp.path / "good");
    const fs::path no_sounds = install(tmp.path / "nosounds", "sounds");
    install(prog / "gameData");
    // Two usable installs are in reach, the environment's and gameData. The option's folder must
    // still fail rather than give way to either of them.
    in.finwhirl_data = good;

    auto r = find_data_dir(no_sounds, in);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), not_an_install(no_sounds, "sounds"));
    // A bad option ends the search before anything is written: no template beside the program, and
    // no folder made under appdata.
    EXPECT_FALSE(fs::exists(prog / "data-path.txt"));
    EXPECT_FALSE(fs::exists(appdata));

    // Empty inputs show that the option needs none of the other places.
    auto ok = find_data_dir(good, {});
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, good);
}

TEST_F(Discovery, EnvironmentVariableDecidesAlone) {
    install(prog / "gameData");
    const fs::path bare = tmp.path / "bare";
    fs::create_directories(bare);
    in.finwhirl_data = bare;
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(r.ok());
    // An empty folder lacks everything, so the entry named here is the one reported first.
    EXPECT_EQ(r.error(), not_an_install(bare, "properties/resources.xml"));
    EXPECT_FALSE(fs::exists(prog / "data-path.txt"));

    in.finwhirl_data = install(tmp.path / "env");
    auto ok = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, tmp.path / "env");
}

TEST_F(Discovery, PathFileBesideTheProgram) {
    install(prog / "gameData");
    const fs::path good = install(tmp.path / "named");
    // The path follows the template's comment lines, with a blank on each side of its quotes, as
    // someone might type it.
    gendata::write_text(prog / "data-path.txt", kTemplate + " \"" + good.string() + "\" \n");
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, good);

    // A named folder that is not usable stops the search, usable gameData or not.
    const fs::path bad = install(tmp.path / "nodata", "data");
    gendata::write_text(prog / "data-path.txt", bad.string() + "\n");
    auto e = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(e.ok());
    // The same complaint as for the option, with the path file named after it, so the reader knows
    // where the bad folder came from.
    EXPECT_EQ(e.error(), path_file_message(not_an_install(bad, "data"), prog / "data-path.txt"));

    // Only comments: the search goes on to gameData.
    gendata::write_text(prog / "data-path.txt", kTemplate);
    auto g = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(g.ok());
    EXPECT_EQ(*g, prog / "gameData");
}

TEST_F(Discovery, FolderTextWithANulNamesNoFolder) {
    // The part before the NUL is a usable install; the text as a whole is not.
    const fs::path good = install(tmp.path / "good");
    // System calls end a path at its first NUL, so an unchecked lookup would open the usable
    // folder in front of it. The NUL is added as a counted string because a literal containing one
    // would be cut there.
    const std::string text = good.string() + std::string(1, '\0') + "/elsewhere";
    gendata::write_text(prog / "data-path.txt", text + "\n");
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), path_file_message(not_an_install(fs::path(text), "properties/resources.xml"),
                                           prog / "data-path.txt"));

    // The path file would stop the search before the Steam places, so it is removed first.
    fs::remove(prog / "data-path.txt");
    in.program_files = tmp.path / "pf";
    // The game lies under the part before the NUL, so a library path cut short there would find it
    // and the last check would fail.
    install(good / "steamapps" / "common" / "Finwhirl Marvo");
    gendata::write_text(tmp.path / "pf" / "Steam" / "steamapps" / "libraryfolders.vdf",
                        "\"path\" \"" + text + "\"\n");
    EXPECT_FALSE(find_data_dir(std::nullopt, in).ok());
}

TEST_F(Discovery, GameDataWinsOverTheUserFile) {
    install(tmp.path / "nodata", "data");
    // The user's file names a folder that would be an error if it were read first; success shows
    // that gameData is looked at before it.
    gendata::write_text(user_file, (tmp.path / "nodata").string() + "\n");
    install(prog / "gameData");
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, prog / "gameData");
}

TEST_F(Discovery, UserFileAfterAnUnusableGameData) {
    // An unusable gameData is passed over without an error, unlike a folder named in a file.
    install(prog / "gameData", "images");
    const fs::path good = install(tmp.path / "named");
    gendata::write_text(user_file, good.string());
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, good);

    const fs::path bad = install(tmp.path / "noimages", "images");
    gendata::write_text(user_file, bad.string());
    // A usable install would be found by the search, but the file decides.
    in.program_files = tmp.path / "pf";
    install(tmp.path / "pf" / "Pebblefizz Games" / "Finwhirl Marvo");
    auto e = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(), path_file_message(not_an_install(bad, "images"), user_file));
}

TEST_F(Discovery, SearchRemembersTheFolder) {
    in.program_files_x86 = tmp.path / "pf86";
    const fs::path found = install(tmp.path / "pf86" / "Pebblefizz Games" / "Finwhirl Marvo");
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, found);
    // The remembered path is written below the full template, so the file still explains itself
    // when opened by hand.
    EXPECT_EQ(read_all(user_file), kTemplate + found.string() + "\n");
    EXPECT_FALSE(fs::exists(prog / "data-path.txt"));

    // The next start takes it from the user's file without searching.
    in.program_files_x86.reset();
    auto again = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, found);

    // A remembered folder replaces what the file held; without APPDATA
    // nothing is written.
    in.program_files_x86 = tmp.path / "pf86";
    // A file with just a comment names no folder, so the search runs again and overwrites it.
    // Leaving the path from the first search there would end the call before the search.
    gendata::write_text(user_file, "# only a comment\n");
    ASSERT_TRUE(find_data_dir(std::nullopt, in).ok());
    EXPECT_EQ(read_all(user_file), kTemplate + found.string() + "\n");
    // The folder is deleted so that the last check can tell whether the search made it again.
    fs::remove_all(appdata);
    in.appdata.reset();
    ASSERT_TRUE(find_data_dir(std::nullopt, in).ok());
    EXPECT_FALSE(fs::exists(appdata));
}

TEST_F(Discovery, InstallPlacesInOrder) {
    const fs::path pf86 = tmp.path / "pf86", pf = tmp.path / "pf";
    in.program_files_x86 = pf86;
    in.program_files = pf;
    // Without this the first folder found would be remembered in the user's file and returned by
    // each later call, whatever was installed since.
    in.appdata.reset();
    const auto steam_game = [](const fs::path& lib) {
        return lib / "steamapps" / "common" / "Finwhirl Marvo";
    };
    // A failed ASSERT_TRUE leaves only this lambda, so the steps after it still run.
    const auto expect_found = [&](const fs::path& expected) {
        auto r = find_data_dir(std::nullopt, in);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, expected);
    };

    // Libraries listed by the Steam folders come last, in file order.
    const fs::path lib1 = tmp.path / "lib one", lib2 = tmp.path / "lib2";
    // The first library holds an incomplete game. It is skipped without an error, and the second
    // one is taken.
    install(steam_game(lib1), "sounds");
    install(steam_game(lib2));
    gendata::write_text(pf86 / "Steam/steamapps/libraryfolders.vdf",
                        "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + lib1.string() +
                            "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + lib2.string() + "\"\n\t}\n}\n");
    // From here the places are filled from the last in the order to the first, and earlier ones
    // stay. Each new install therefore has to win over all those before it.
    expect_found(steam_game(lib2));

    // The Steam folders themselves come before every listed library: that of
    // ProgramFiles before lib2, listed by the earlier Steam folder.
    install(steam_game(pf / "Steam"));
    expect_found(steam_game(pf / "Steam"));
    install(steam_game(pf86 / "Steam"));
    expect_found(steam_game(pf86 / "Steam"));

    // Every "Pebblefizz Games" place comes before every Steam place.
    install(pf / "Pebblefizz Games" / "Finwhirl Marvo");
    expect_found(pf / "Pebblefizz Games" / "Finwhirl Marvo");
    install(pf86 / "Pebblefizz Games" / "Finwhirl Marvo");
    expect_found(pf86 / "Pebblefizz Games" / "Finwhirl Marvo");
}

TEST_F(Discovery, SteamLibraryListThatGivesNothing) {
    in.program_files = tmp.path / "pf";
    const fs::path lib = tmp.path / "lib";
    // The game is complete, so only the list's text can keep it from being found. The last step,
    // with the key spelled right and the path intact, confirms that.
    install(lib / "steamapps" / "common" / "Finwhirl Marvo");
    const fs::path vdf = tmp.path / "pf" / "Steam" / "steamapps" / "libraryfolders.vdf";
    for (const std::string& text : {
             "\t\t\"Path\"\t\t\"" + lib.string() + "\"\n",        // key spelled otherwise
             "\t\t\"path\"\t\t\"" + lib.string() + "\xFF\"\n",    // not UTF-8
         }) {
        gendata::write_text(vdf, text);
        // The first failure leaves the template beside the program. It has no path line, so the
        // next round still gets as far as the Steam list.
        auto r = find_data_dir(std::nullopt, in);
        ASSERT_FALSE(r.ok()) << text;
    }
    gendata::write_text(vdf, "\t\t\"path\"\t\t\"" + lib.string() + "\"\n");
    EXPECT_TRUE(find_data_dir(std::nullopt, in).ok());
}

TEST_F(Discovery, NothingFoundLeavesTheTemplateBesideTheProgram) {
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(r.ok());
    // The message names the file that was just written, so the user can open it and fill it in.
    EXPECT_EQ(r.error(), missing_message(prog / "data-path.txt"));
    EXPECT_EQ(read_all(prog / "data-path.txt"), kTemplate);
    // The user's file is the second choice, used when the one beside the program cannot be
    // written.
    EXPECT_FALSE(fs::exists(user_file));

    // Next start: the file exists without a path line; the same message, and
    // the file is left as it is.
    gendata::write_text(prog / "data-path.txt", "# mine\n");
    auto again = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), r.error());
    EXPECT_EQ(read_all(prog / "data-path.txt"), "# mine\n");
}

TEST_F(Discovery, NothingFoundWithTheProgramFolderNotWritable) {
    // The program's folder does not exist, so nothing can be written there.
    in.program_dir = tmp.path / "gone";
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(r.ok());
    // The gameData line still names the program's folder although it does not exist; only the path
    // file moves to the user's place.
    EXPECT_EQ(r.error(), missing_data_message(tmp.path / "gone" / "gameData", user_file));
    // Neither appdata nor its subfolder existed, so the search also has to create the folders
    // above the file.
    EXPECT_EQ(read_all(user_file), kTemplate);

    // An existing user file is named and kept.
    gendata::write_text(user_file, "\xFF not text");
    auto again = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(again.ok());
    // A file that is not UTF-8 gives no path line, so the outcome is the same as for the bare
    // template.
    EXPECT_EQ(again.error(), r.error());
    EXPECT_EQ(read_all(user_file), "\xFF not text");
}

TEST_F(Discovery, NothingFoundAndNowhereToWrite) {
    in.program_dir = tmp.path / "gone";
    in.appdata.reset();
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(r.ok());
    // Only the path file becomes unavailable; the gameData folder is still named.
    EXPECT_EQ(r.error(), missing_data_message(tmp.path / "gone" / "gameData", std::nullopt));

    // APPDATA names a file: its folder cannot be made.
    gendata::write_text(appdata, "a file");
    // Failing to make the folder is not an error of its own: the message is the same as with no
    // APPDATA at all.
    in.appdata = appdata;
    auto blocked = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), r.error());

    // No program folder at all: both places are unavailable.
    in.program_dir.reset();
    in.appdata.reset();
    auto none = find_data_dir(std::nullopt, in);
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(), missing_data_message(std::nullopt, std::nullopt));
}

TEST_F(Discovery, NoProgramFolderSkipsItsPlaces) {
    // This install would win if the program's folder were known. Without that folder it is not
    // looked at, and the user's file decides.
    install(prog / "gameData");
    in.program_dir.reset();
    const fs::path good = install(tmp.path / "named");
    gendata::write_text(user_file, good.string() + "\n");
    auto r = find_data_dir(std::nullopt, in);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, good);
}

// ---------------------------------------------------------------------------
// show_error_box
// ---------------------------------------------------------------------------

#ifndef _WIN32

using gendata::ScopedEnv;

// Each piece ends at a NUL and empty pieces are kept, so an empty argument is not lost. Text after
// the last NUL is dropped, which fits the script below: it writes a NUL after each argument, so a,
// NUL, b, NUL gives a and b.
std::vector<std::string> split_nul(const std::string& s) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t nul; (nul = s.find('\0', start)) != std::string::npos; start = nul + 1) {
        parts.push_back(s.substr(start, nul - start));
    }
    return parts;
}

TEST(ErrorBox, MessageReachesTheChildOnlyAsData) {
    TempDir t;
    const fs::path bin = t.path / "bin", out = t.path / "out";
    fs::create_directories(out);
    // A stand-in for powershell that records its arguments and the message.
    gendata::write_text(bin / "powershell",
                        "#!/bin/sh\n"
                        "printf '%s' \"$DUZEVUVIVOVU_MESSAGE\" > '" + out.string() + "/message'\n"
                        ": > '" + out.string() + "/args'\n"
                        "for a in \"$@\"; do printf '%s' \"$a\" >> '" + out.string() +
                            "/args'; printf '\\000' >> '" + out.string() + "/args'; done\n");
    // A PATH lookup runs only files marked as executable.
    fs::permissions(bin / "powershell", fs::perms::owner_all);
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ScopedEnv env_path("PATH", path.c_str());
    // Both display variables are cleared to keep a real box from opening on the machine that runs
    // the tests.
    ScopedEnv no_display("DISPLAY", nullptr);
    ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    // An old value is already in the environment. The child has to get the new message in its
    // place, or the comparison below reads "stale value".
    ScopedEnv stale("DUZEVUVIVOVU_MESSAGE", "stale value");

    // The file that the commands embedded in the messages would create. Its absence after the loop
    // shows that none of them was run.
    const std::string marker = (t.path / "ran").string();
    // The messages mix quotes, substitutions and separators of sh, PowerShell and cmd with line
    // breaks and a backslash at a line's end, all of which would change if the text were parsed as
    // a command.
    const std::vector<std::string> messages = {
        "plain",
        "/tmp/a \"quoted\" 'single' $(touch " + marker + ") `touch " + marker + "` $env:PATH",
        "@(1,2) @'\nhere\n'@ \"@ ; & | > < %PATH% ^ \r\nC:\\Program Files\\\n\nlast line",
        missing_data_message(fs::path("/x/\"gameData\"$(id)"), std::nullopt),
    };
    for (const std::string& message : messages) {
        // Removed each round, so a message left from the round before cannot pass for this one.
        fs::remove(out / "message");
        testing::internal::CaptureStderr();
        // The files are read right after this call, so it has to return only once the child has
        // finished writing them.
        show_error_box(message);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message + "\n");
        EXPECT_EQ(read_all(out / "message"), message);
        // The command line is the same whatever the message.
        EXPECT_EQ(split_nul(read_all(out / "args")), message_box_arguments());
    }
    EXPECT_FALSE(fs::exists(marker));

    const auto args = message_box_arguments();
    // An assertion, not an expectation, because the checks below index up to args[4].
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "-NoProfile");
    // The script refers to the variable by name, and so the arguments can stay fixed while the
    // message changes.
    EXPECT_NE(args[4].find("$env:DUZEVUVIVOVU_MESSAGE"), std::string::npos);
    EXPECT_NE(args[4].find("'DuzeVuvivovu'"), std::string::npos);
}

TEST(ErrorBox, NoChildAndNoDisplayReturnsAtOnce) {
    TempDir t;
    // PATH holds just an empty folder, so no powershell can be started. With no display either,
    // the text on stderr is what remains, and the call must still return.
    ScopedEnv env_path("PATH", t.path.string().c_str());
    ScopedEnv no_display("DISPLAY", nullptr);
    ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    testing::internal::CaptureStderr();
    show_error_box("line one\nline two");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "line one\nline two\n");
}

#endif

}  // namespace
}  // namespace finwhirl::app
