#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gendata/io.hpp"
#include "gendata/scoped_env.hpp"
#include "vexo/resources.hpp"

namespace {

namespace fs = std::filesystem;
using vexo::DataDirError;

// A UTF-8 text as a path, on every system.
fs::path utf8(std::string_view s) { return fs::path(std::u8string(s.begin(), s.end())); }

// A fresh empty folder per test, removed afterwards.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("vexo-resources-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void file(const std::string& rel) { gendata::write_text(root_ / utf8(rel), "x"); }
    void dir(const std::string& rel) { fs::create_directories(root_ / utf8(rel)); }

    fs::path root_;
};

using gendata::ScopedEnv;

// The file found is the one expected. On Windows, whose file systems ignore
// case themselves, the name as written may already find it.
::testing::AssertionResult finds(const std::optional<fs::path>& found, const fs::path& expected) {
#ifdef _WIN32
    if (found && fs::equivalent(*found, expected)) return ::testing::AssertionSuccess();
#else
    if (found == expected) return ::testing::AssertionSuccess();
#endif
    return ::testing::AssertionFailure() << (found ? found->string() : std::string("nothing"))
                                         << " instead of " << expected.string();
}

std::string missing_of(const vexo::Result<fs::path, DataDirError>& r) {
    if (r.ok()) return "<ok>";
    const auto* e = std::get_if<DataDirError::NotAnInstall>(&r.error().value);
    return e ? e->missing : "<other error>";
}

using CheckInstall = TempDir;

TEST_F(CheckInstall, ReportsTheFirstMissingEntryInOrder) {
    struct Case {
        std::vector<std::string> files, dirs;
        std::string missing;  // "<ok>" when the check passes
    };
    const std::vector<Case> cases = {
        {{}, {}, "properties/resources.xml"},
        {{}, {"properties", "images", "sounds", "data"}, "properties/resources.xml"},
        {{"properties/resources.xml"}, {"sounds", "data"}, "images"},
        {{"properties/resources.xml"}, {"images", "data"}, "sounds"},
        {{"properties/resources.xml"}, {"images", "sounds"}, "data"},
        {{"properties/resources.xml"}, {"images", "sounds", "data"}, "<ok>"},
        // Present whatever its kind: files for folders, a folder for the manifest.
        {{"images", "sounds", "data"}, {"properties/resources.xml"}, "<ok>"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string sub = "case" + std::to_string(i) + "/";
        dir(sub);
        for (const auto& f : cases[i].files) file(sub + f);
        for (const auto& d : cases[i].dirs) dir(sub + d);
        auto r = vexo::check_install(root_ / sub);
        EXPECT_EQ(missing_of(r), cases[i].missing) << "case " << i;
        if (r.ok()) {
            EXPECT_EQ(*r, root_ / sub);
        } else {
            const auto& e = std::get<DataDirError::NotAnInstall>(r.error().value);
            EXPECT_EQ(e.dir, root_ / sub) << "case " << i;
        }
    }
}

TEST_F(CheckInstall, FollowsLinksSoADanglingLinkIsMissing) {
    file("properties/resources.xml");
    dir("images");
    dir("real-sounds");
    std::error_code ec;
    fs::create_directory_symlink(root_ / "real-sounds", root_ / "sounds", ec);
    // Windows makes symbolic links only with a privilege (and Wine not at
    // all).
    if (ec) GTEST_SKIP() << "this system makes no symbolic links here: " << ec.message();
    fs::create_directory_symlink(root_ / "nowhere", root_ / "data");
    EXPECT_EQ(missing_of(vexo::check_install(root_)), "data");
    dir("nowhere");
    EXPECT_EQ(missing_of(vexo::check_install(root_)), "<ok>");
}

TEST_F(CheckInstall, DataDirFromPrefersTheGivenFolderThenTheVariable) {
    file("inst/properties/resources.xml");
    for (const char* d : {"inst/images", "inst/sounds", "inst/data", "empty"}) dir(d);
    const fs::path inst = root_ / "inst";
    const fs::path empty = root_ / "empty";

    {
        ScopedEnv env(vexo::kDataDirVariable, empty.string().c_str());
        auto r = vexo::data_dir_from(inst);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, inst);
        auto from_env = vexo::data_dir_from(std::nullopt);
        ASSERT_FALSE(from_env.ok());
        EXPECT_EQ(from_env.error(),
                  (DataDirError{DataDirError::NotAnInstall{empty, "properties/resources.xml"}}));
    }
    {
        ScopedEnv env(vexo::kDataDirVariable, inst.string().c_str());
        auto r = vexo::data_dir_from(std::nullopt);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, inst);
    }
    {
        ScopedEnv env(vexo::kDataDirVariable, nullptr);
        auto r = vexo::data_dir_from(std::nullopt);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), DataDirError{DataDirError::NoDirectory{}});
        // A given folder needs no variable.
        EXPECT_TRUE(vexo::data_dir_from(inst).ok());
    }
}

TEST_F(CheckInstall, AnEmptyVariableChecksTheCurrentFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows C runtime keeps no empty variables: setting one removes it";
#endif
    file("properties/resources.xml");
    for (const char* d : {"images", "sounds", "data"}) dir(d);
    const fs::path old_cwd = fs::current_path();
    ScopedEnv env(vexo::kDataDirVariable, "");
    fs::current_path(root_);
    auto inside = vexo::data_dir_from(std::nullopt);
    fs::current_path(root_ / "images");
    auto elsewhere = vexo::data_dir_from(std::nullopt);
    fs::current_path(old_cwd);
    ASSERT_TRUE(inside.ok());
    EXPECT_EQ(*inside, fs::path());
    ASSERT_FALSE(elsewhere.ok());
    EXPECT_EQ(elsewhere.error(),
              (DataDirError{DataDirError::NotAnInstall{fs::path(), "properties/resources.xml"}}));
}

TEST(DataDirErrorText, MessagesWordForWord) {
    EXPECT_EQ(vexo::data_dir_error_text(DataDirError{DataDirError::NoDirectory{}}),
              "no game data directory given; pass --data <path> or set FINWHIRL_DATA to your "
              "Finwhirl Marvo install");
    EXPECT_EQ(vexo::data_dir_error_text(
                  DataDirError{DataDirError::NotAnInstall{"/opt/games/fm dir", "data"}}),
              "/opt/games/fm dir is not an Finwhirl Marvo install (missing data)");
    EXPECT_EQ(vexo::data_dir_error_text(
                  DataDirError{DataDirError::NotAnInstall{"rel", "properties/resources.xml"}}),
              "rel is not an Finwhirl Marvo install (missing properties/resources.xml)");
}

TEST(JoinDataPath, TurnsBackslashesIntoSlashesWithoutLookingAnythingUp) {
    // (Windows joins with its own separator: compared in the generic form.)
    EXPECT_EQ(vexo::join_data_path("/no/such/dir", "IMAGES\\Fish.PNG").generic_string(),
              "/no/such/dir/IMAGES/Fish.PNG");
    EXPECT_EQ(vexo::join_data_path("d", "music/Alien.mo3").generic_string(), "d/music/Alien.mo3");
    EXPECT_EQ(vexo::join_data_path("", "properties/resources.xml").generic_string(),
              "properties/resources.xml");
}

using ResolvePath = TempDir;

TEST_F(ResolvePath, FindsEachComponentExactlyOrIgnoringAsciiCase) {
    file("images/fish.png");
    file("images/sub/Deep.JPG");
    file("music/Alien.mo3");
    file("images/\xC3\xA4.png");  // "ä.png"
    struct Case {
        const char* name;
        const char* found;  // nullptr: none
    };
    const Case cases[] = {
        {"images/fish.png", "images/fish.png"},
        {"IMAGES/Fish.PNG", "images/fish.png"},
        {"images\\FISH.png", "images/fish.png"},
        {"Images\\Sub\\deep.jpg", "images/sub/Deep.JPG"},
        {"MUSIC/alien.MO3", "music/Alien.mo3"},
        {"/images//fish.png/", "images/fish.png"},
        {"images/fish.pn", nullptr},
        {"images/fish.png/x", nullptr},
        {"nothing/fish.png", nullptr},
        // Only A to Z fold: other letters must match as they are.
        {"images/\xC3\x84.png", nullptr},  // "Ä.png"
        {"IMAGES/\xC3\xA4.PNG", "images/\xC3\xA4.png"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        // Windows file systems ignore case themselves, beyond A to Z.
        if (std::string_view(c.name) == "images/\xC3\x84.png") continue;
#endif
        auto r = vexo::resolve_resource_path(root_, c.name);
        if (c.found == nullptr) {
            EXPECT_FALSE(r.has_value()) << c.name << " gave " << r->string();
        } else {
            EXPECT_TRUE(finds(r, root_ / utf8(c.found))) << c.name;
        }
    }
}

TEST_F(ResolvePath, TakesTheExactNameBeforeAnyCaseVariant) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder cannot hold two names that differ only in case";
#endif
    file("images/fish.png");
    file("IMAGES/Fish.PNG");
    file("IMAGES/fish.png");
    EXPECT_EQ(vexo::resolve_resource_path(root_, "IMAGES/Fish.PNG"), root_ / "IMAGES/Fish.PNG");
    EXPECT_EQ(vexo::resolve_resource_path(root_, "images/fish.png"), root_ / "images/fish.png");
    // Exact folder, then a case variant inside it.
    EXPECT_EQ(vexo::resolve_resource_path(root_, "images/FISH.png"), root_ / "images/fish.png");
}

TEST_F(ResolvePath, TakesTheFirstListedOfSeveralCaseVariants) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder cannot hold two names that differ only in case";
#endif
    file("images/Fish.png");
    file("images/FISH.png");
    std::string first;
    for (const auto& e : fs::directory_iterator(root_ / "images")) {
        first = e.path().filename().string();
        break;
    }
    EXPECT_EQ(vexo::resolve_resource_path(root_, "images/fish.png"), root_ / "images" / first);
}

TEST_F(ResolvePath, ComparesEntryNamesDecodedWithReplacementCharacters) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows names are UTF-16: no name holds bytes that are not UTF-8";
#endif
    const std::string bad = "\xFF";  // not valid UTF-8
    file("images/" + bad + "a.png");
    // The listed name reads as U+FFFD followed by "a.png" and matches that
    // text; the result keeps the entry's own bytes.
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(vexo::resolve_resource_path(root_, "images/" + replacement + "A.png"),
              root_ / "images" / (bad + "a.png"));
    EXPECT_FALSE(vexo::resolve_resource_path(root_, "images/A.png").has_value());
}

TEST_F(ResolvePath, FirstCandidateFollowsTheExtensionOrder) {
    file("sounds/splash.ogg");
    file("sounds/splash.au");
    file("sounds/BUBBLE.AU");
    const std::string_view ogg_au[] = {"ogg", "au"};
    const std::string_view au_ogg[] = {"au", "ogg"};
    EXPECT_EQ(vexo::resolve_first_candidate(root_, "sounds/splash", ogg_au),
              root_ / "sounds/splash.ogg");
    EXPECT_EQ(vexo::resolve_first_candidate(root_, "sounds/splash", au_ogg),
              root_ / "sounds/splash.au");
    EXPECT_TRUE(finds(vexo::resolve_first_candidate(root_, "Sounds\\bubble", ogg_au),
                      root_ / "sounds/BUBBLE.AU"));
    EXPECT_FALSE(vexo::resolve_first_candidate(root_, "sounds/none", ogg_au).has_value());
    EXPECT_FALSE(vexo::resolve_first_candidate(root_, "sounds/splash", {}).has_value());
}

}  // namespace

namespace {

using PathLookupTest = TempDir;

// The names that the table below looks up, in every way a name can find or
// miss its file.
constexpr const char* kLookupNames[] = {
    "images/fish.png",       // exact
    "IMAGES/Fish.PNG",       // case variants of folder and file
    "images/FISH.png",       // exact folder, case variant inside it
    "images/shark.png",      // two case variants listed, neither exact
    "Images/SHARK.PNG",
    "images/Shark.png",      // exact, although a variant is listed too
    "Images\\Sub\\deep.jpg",  // backslashes, nested components
    "images/sub/Deep.JPG",
    "images/sub/none.jpg",   // missing in a listed folder
    "MUSIC/alien.MO3",
    "/images//fish.png/",    // empty components
    "images/fish.pn",        // missing
    "images/fish.png/x",     // a file taken as a folder: it cannot be listed
    "IMAGES/FISH.PNG/X",
    "nothing/fish.png",      // missing folder
    "images/\xC3\x84.png",   // non-ASCII letters do not fold
    "IMAGES/\xC3\xA4.PNG",
    "images/\xEF\xBF\xBD" "A.png",  // an entry name that is not UTF-8
    "",
};

TEST_F(PathLookupTest, GivesWhatTheUncachedLookupGivesAndListsEachFolderOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows folder cannot hold two names that differ only in case";
#endif
    file("images/fish.png");
    file("images/Shark.png");
    file("images/SHARK.png");
    file("images/sub/Deep.JPG");
    file("images/\xC3\xA4.png");
    file("images/\xFF" "a.png");
    file("music/Alien.mo3");

    vexo::PathLookup lookup;
    // Twice over: the second round finds every folder already listed.
    for (int round = 0; round < 2; ++round) {
        for (const char* name : kLookupNames) {
            SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + name);
            EXPECT_EQ(vexo::resolve_resource_path(root_, name, &lookup),
                      vexo::resolve_resource_path(root_, name));
        }
    }
    // The folder, images, images/sub, music and the file images/fish.png
    // (whose listing fails); "nothing" is never reached.
    EXPECT_EQ(lookup.listings(), 5u);

    // Of two names equal ignoring case, the first listed is taken, as without
    // the cache; the result keeps the entry's own bytes.
    std::string first;
    for (const auto& e : fs::directory_iterator(root_ / "images")) {
        const std::string name = e.path().filename().string();
        if (name == "Shark.png" || name == "SHARK.png") {
            first = name;
            break;
        }
    }
    EXPECT_EQ(vexo::resolve_resource_path(root_, "images/shark.png", &lookup), root_ / "images" / first);
}

TEST_F(PathLookupTest, ExactNamesListNothingAndCandidatesShareTheListings) {
    file("sounds/splash.ogg");
    file("sounds/Bubble.au");
    file("sounds/buzz.AU");
    vexo::PathLookup lookup;
    EXPECT_EQ(vexo::resolve_resource_path(root_, "sounds/splash.ogg", &lookup), root_ / "sounds/splash.ogg");
    EXPECT_EQ(vexo::resolve_resource_path(root_, "sounds", &lookup), root_ / "sounds");
    EXPECT_EQ(lookup.listings(), 0u);

    const std::string_view ogg_au[] = {"ogg", "au"};
    for (const char* name : {"sounds/splash", "sounds/bubble", "sounds/buzz", "Sounds\\none"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vexo::resolve_first_candidate(root_, name, ogg_au, &lookup),
                  vexo::resolve_first_candidate(root_, name, ogg_au));
    }
    EXPECT_TRUE(finds(vexo::resolve_first_candidate(root_, "sounds/bubble", ogg_au, &lookup),
                      root_ / "sounds/Bubble.au"));
#ifndef _WIN32  // (there every name as written is found without a listing)
    EXPECT_EQ(lookup.listings(), 2u);  // sounds, and the folder for "Sounds"
#endif
}

}  // namespace
