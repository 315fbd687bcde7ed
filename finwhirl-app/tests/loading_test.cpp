/*
 * Tests what start-up reads from a data folder: the manifest, the images with their derived masks,
 * creases and icons, the sounds, the music modules, and load_game, which joins these steps. The
 * GeneratedInstall tests share one complete install, written and loaded once and then only read.
 * Tests of limits and failures build a SmallInstall instead, adding entries and files first and
 * writing the manifest last. Expected pixels come from the pictures the install was generated
 * from, and many failures are compared by their full text. Tests that take a thread count repeat
 * the load to show that the result does not depend on it.
 */
#include "finwhirl_app/startup/loading.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "finwhirl_app/platform/audio.hpp"
#include "gendata/au.hpp"
#include "gendata/images.hpp"
#include "gendata/install.hpp"
#include "gendata/io.hpp"
#include "gendata/manifest.hpp"
#include "gendata/module.hpp"
#include "test_support.hpp"

namespace finwhirl::app {
namespace {

namespace fs = std::filesystem;
using gendata::InstallImage;
using vexo::Pixel;
using vexo::PixelImage;

// A path as the errors' debug form quotes it (a backslash doubled).
std::string debug_path(const fs::path& path) {
    std::string out;
    for (char c : path.string()) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

using test_support::TempDir;

// Binary mode keeps line-end translation from changing the bytes on Windows. A file that cannot be
// opened gives an empty vector and no error.
std::vector<uint8_t> file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using test_support::at;

// Colours of pixels that can be seen within `tolerance`, alpha within
// `tolerance` always.
::testing::AssertionResult close_to(Pixel got, Pixel want, int tolerance) {
    // Works on int, so that a difference below zero does not wrap as it would in eight bits.
    auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    // Where the wanted alpha is 0 the colour is ignored: a wanted (9, 9, 9, 0) accepts (200, 0, 0,
    // 0), since neither can be seen. Tests that rely on this must make sure that enough visible
    // pixels are compared.
    const bool colour_ok = want.a == 0 || (near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b));
    if (colour_ok && near(got.a, want.a)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << ", " << int(got.a) << "), want (" << int(want.r) << ", " << int(want.g)
                                         << ", " << int(want.b) << ", " << int(want.a) << ") within " << tolerance;
}

// JPEG files (colour or mask) come back close to what was drawn.
int tolerance_of(const InstallImage& image) {
    // The mask's format counts only when there is a mask. A lossless picture with a JPEG mask also
    // gets the tolerance, while wholly lossless ones must match exactly.
    const bool lossy = image.format == gendata::ImageFormat::Jpeg ||
                       (image.mask != gendata::MaskKind::None && image.mask_format == gendata::ImageFormat::Jpeg);
    return lossy ? 6 : 0;
}

// Returns a reference into the given vector, so the vector must outlive its use. An unknown id
// throws, which fails the test with the id in the message.
const InstallImage& image_named(const std::vector<InstallImage>& images, const std::string& id) {
    for (const InstallImage& i : images) {
        if (i.id == id) return i;
    }
    throw std::runtime_error("no image " + id);
}

// ---------------------------------------------------------------------------
// The generated install, written and loaded once for the tests below.

struct LoadedInstall {
    // The folder has to last as long as the loaded data, since tests read files from it again to
    // compare them.
    TempDir dir;
    std::vector<InstallImage> images = gendata::install_images();
    std::vector<gendata::InstallSound> sounds = gendata::install_sounds();
    vexo::Manifest manifest;
    ImageBank bank;
    SoundBank sound_bank;

    // The order matters: the files must exist before the manifest is read, and images and sounds
    // are found through the manifest. Failures are thrown because GoogleTest's fatal assertions
    // return from the function and cannot be used in a constructor.
    LoadedInstall() {
        gendata::write_install(dir.path);
        auto m = read_manifest(dir.path);
        if (!m) throw std::runtime_error(load_error_line(m.error()));
        manifest = std::move(m).value();
        auto b = prepare_images(dir.path, manifest);
        if (!b) throw std::runtime_error(vexo::image_error_debug(b.error()));
        bank = std::move(b).value();
        sound_bank = load_sounds(dir.path, manifest);
    }
};

class GeneratedInstall : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, as writing and decoding a full install for
    // each test would be slow. The tests get it as const, so none can change what the next one
    // sees.
    static void SetUpTestSuite() { install_ = new LoadedInstall(); }
    static void TearDownTestSuite() {
        delete install_;
        install_ = nullptr;
    }
    static const LoadedInstall& in() { return *install_; }

private:
    static LoadedInstall* install_;
};
LoadedInstall* GeneratedInstall::install_ = nullptr;

// The ids whose bank picture differs from the picture in their file. Their pixels are checked by
// the crease and mask tests below.
bool derived(const std::string& id) {
    return id == "IMAGE_VERTCREASE" || id == "IMAGE_HORZCREASE" || id == "IMAGE_TANKMASK1" ||
           id == "IMAGE_TITLEPAGEMASK";
}

TEST_F(GeneratedInstall, EveryManifestImageIsInTheBankAsWritten) {
    size_t image_entries = 0;
    for (const auto& group : in().manifest.groups) {
        for (const auto& entry : group.entries) {
            // Adds 1 for an image and 0 for another resource. The map can have this size only if
            // no two image entries share an id, because a later one would replace the earlier.
            image_entries += std::holds_alternative<vexo::ManifestResource::Image>(entry.value);
        }
    }
    EXPECT_EQ(in().bank.image_map.size(), image_entries);
    // Ties the manifest's count to the generator's own list, so an image dropped while writing the
    // manifest is noticed too.
    EXPECT_EQ(in().bank.image_map.size(), in().images.size());

    for (const InstallImage& image : in().images) {
        SCOPED_TRACE(image.id);
        const auto found = in().bank.image_map.find(image.id);
        ASSERT_NE(found, in().bank.image_map.end());
        // Presence has been asserted by now; only the comparison of pixels is skipped.
        if (derived(image.id)) continue;
        const PixelImage& got = found->second;
        ASSERT_EQ(got.width, image.width);
        ASSERT_EQ(got.height, image.height);
        const PixelImage want = gendata::install_picture(image);
        // Each cell's centre and a pixel near its top-left corner.
        const uint32_t cw = image.width / uint32_t(image.cols), ch = image.height / uint32_t(image.rows);
        for (uint32_t r = 0; r < uint32_t(image.rows); ++r) {
            for (uint32_t c = 0; c < uint32_t(image.cols); ++c) {
                // Two points in each cell of the sheet: in cells 80 pixels wide, column 2 is
                // sampled at x 200 and x 161. The point beside the corner notices a picture
                // shifted by a few pixels, which the centre of a plain shape might not.
                for (auto [x, y] : {std::pair{c * cw + cw / 2, r * ch + ch / 2}, std::pair{c * cw + 1, r * ch + 1}}) {
                    EXPECT_TRUE(close_to(at(got, x, y), at(want, x, y), tolerance_of(image))) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(GeneratedInstall, CreasesAreTiledToTheirStripSizes) {
    for (auto [id, w, h] : {std::tuple{"IMAGE_VERTCREASE", 8u, 60u}, std::tuple{"IMAGE_HORZCREASE", 60u, 8u}}) {
        SCOPED_TRACE(id);
        const InstallImage& source = image_named(in().images, id);
        // If the source were as large as the strip, the remainders below would change nothing and
        // a plain copy would pass.
        ASSERT_LT(source.width * source.height, w * h);  // the tiling repeats the picture
        const PixelImage want = gendata::install_picture(source);
        const PixelImage& got = in().bank.image_map.at(id);
        ASSERT_EQ(got.width, w);
        ASSERT_EQ(got.height, h);
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // The strip pixel comes from the remainder of its position: with a source 20 rows
                // high, row 45 must equal row 5. The match is exact, with no tolerance.
                ASSERT_EQ(at(got, x, y), at(want, x % source.width, y % source.height)) << x << ", " << y;
            }
        }
    }
}

// Colours come from the background at the cut's offset and alpha from the mask's own pixel. For
// the tank mask, pixel (2, 2) takes its colour from (2, 367) of the aquarium; for the title mask,
// from (386, 390) of the title page.
TEST_F(GeneratedInstall, TankAndTitleMasksAreCutsOfTheirBackgroundsWithTheMaskAlpha) {
    struct Case {
        const char* background;
        const char* mask;
        // The top-left corner of the cut within the background.
        uint32_t x, y;
    };
    for (const Case& c : {Case{"IMAGE_AQUARIUM1", "IMAGE_TANKMASK1", 0, 365},
                          Case{"IMAGE_TITLEPAGE", "IMAGE_TITLEPAGEMASK", 384, 388}}) {
        SCOPED_TRACE(c.mask);
        const InstallImage& mask = image_named(in().images, c.mask);
        const PixelImage background = gendata::install_picture(image_named(in().images, c.background));
        const PixelImage alpha = gendata::install_picture(mask);
        const PixelImage& got = in().bank.image_map.at(c.mask);
        ASSERT_EQ(got.width, mask.width);
        ASSERT_EQ(got.height, mask.height);
        int seen = 0, clear = 0;
        // Samples a grid of points instead of comparing every pixel.
        for (uint32_t y = 2; y < got.height; y += 7) {
            for (uint32_t x = 2; x < got.width; x += 13) {
                Pixel want = at(background, c.x + x, c.y + y);
                want.a = at(alpha, x, y).a;
                // The background is a JPEG: its colours come back close.
                EXPECT_TRUE(close_to(at(got, x, y), want, 6)) << x << ", " << y;
                // Alpha has to match exactly, because it comes from the mask and not from the
                // JPEG, so the tolerance of 6 above would be too loose for it.
                EXPECT_EQ(at(got, x, y).a, want.a) << x << ", " << y;
                (want.a ? seen : clear)++;
            }
        }
        // Guards the comparison itself: where the mask is clear close_to skips the colours, so a
        // mask clear throughout would pass without one colour being compared.
        EXPECT_GT(seen, 10);
        EXPECT_GT(clear, 10);
    }
}

TEST_F(GeneratedInstall, PetIconsAre40By40CutsOfTheirSmallPictures) {
    ASSERT_EQ(in().bank.icon_map.size(), PET_NAMES.size());
    for (std::string_view name : PET_NAMES) {
        SCOPED_TRACE(name);
        // The icon's key has no "SCL_", unlike the id of the picture it is cut from.
        const auto found = in().bank.icon_map.find("IMAGE_" + std::string(name));
        ASSERT_NE(found, in().bank.icon_map.end());
        const PixelImage& icon = found->second;
        ASSERT_EQ(icon.width, 40u);
        ASSERT_EQ(icon.height, 40u);
        // The source picture stays in the image map as it was.
        const InstallImage& source = image_named(in().images, "IMAGE_SCL_" + std::string(name));
        EXPECT_EQ(in().bank.image_map.at(source.id)->width, source.width);

        const PixelImage picture = gendata::install_picture(source);
        // ZUZ has a wide cell and gets bars above and below; the other pets fill the square. Rows
        // 9 and 30 are the clear rows next to the band, which takes rows 10 to 29.
        if (name == "ZUZ") {
            // The 64 x 24 cell into the 40 x 20 band in the middle.
            for (uint32_t y : {0u, 9u, 30u, 39u}) {
                for (uint32_t x = 0; x < 40; ++x) EXPECT_EQ(at(icon, x, y).a, 0) << x << ", " << y;
            }
            // Middle maps to middle: column 20 of 40 is column 32 of 64, and row 20 is row 10 of
            // the band's 20, which is row 12 of 24.
            Pixel want = at(picture, 32, 12);
            EXPECT_TRUE(close_to(at(icon, 20, 20), want, 8));
        } else {
            // The 60 x 60 cell scaled by two thirds: the ellipse's middle and
            // the clear corner (colours come out scaled by alpha / 256).
            EXPECT_TRUE(close_to(at(icon, 20, 20), at(picture, 30, 30), 8));
            EXPECT_EQ(at(icon, 0, 0).a, 0);
        }
    }
}

TEST_F(GeneratedInstall, SpriteSheetsFindEveryImageWithTheGridTheScenesUse) {
    std::ostringstream warnings;
    // Takes the grid from the manifest and the pixels from the bank; an id missing from the bank
    // would show as a line in the warnings.
    const SpriteSheets sheets = build_sprite_sheets(in().bank, manifest_grid_lookup(in().manifest), warnings);
    EXPECT_EQ(warnings.str(), "");
    for (std::string_view id : SHEET_IDS) {
        SCOPED_TRACE(id);
        const SpriteSheet* sheet = sheets.find(id);
        ASSERT_NE(sheet, nullptr);
        const InstallImage& image = image_named(in().images, std::string(id));
        EXPECT_EQ(sheet->grid_columns, uint32_t(image.cols));
        EXPECT_EQ(sheet->grid_rows, uint32_t(image.rows));
        // Whole-number division: pixels left over at the right or bottom edge belong to no cell.
        EXPECT_EQ(sheet->cell_width, int32_t(image.width) / image.cols);
        EXPECT_EQ(sheet->cell_height, int32_t(image.height) / image.rows);
        EXPECT_EQ(sheet->sheet_image.get(), in().bank.find_image(id));  // the bank's pixels, not a copy
    }
}

TEST_F(GeneratedInstall, PreloadedSoundsArePlayableAndAuBecomesWav) {
    std::vector<std::string> want_ids;
    // The preload list holds indexes into SOUND_NAMES, which are turned into ids here.
    for (uint8_t n : PRELOADED_SOUNDS) want_ids.emplace_back(SOUND_NAMES[n]);
    EXPECT_EQ(in().sound_bank.sounds.size(), want_ids.size());
    for (const gendata::InstallSound& sound : in().sounds) {
        SCOPED_TRACE(sound.id);
        const bool preloaded = std::find(want_ids.begin(), want_ids.end(), sound.id) != want_ids.end();
        const std::vector<uint8_t>* bytes = in().sound_bank.find(sound.id);
        // Checks both directions: a preloaded sound must be in the bank, and a sound that is not
        // preloaded must be absent.
        ASSERT_EQ(bytes != nullptr, preloaded);  // "SOUND_PEARL" and the rest are never loaded
        if (!bytes) continue;
        if (sound.format == gendata::SoundFormat::Ogg) {
            // Ogg files are kept byte for byte, while AU files are stored as WAV data and are
            // therefore parsed instead of compared.
            EXPECT_EQ(*bytes, file_bytes(in().dir.path / sound.file));
            EXPECT_TRUE(decode_ogg(*bytes).ok());
        } else {
            auto wav = parse_wav(*bytes);
            ASSERT_TRUE(wav.ok());
            EXPECT_EQ(wav->rate, sound.sample_rate);
            EXPECT_EQ(wav->channels, sound.channels);
            // The generated tones last 12 hundredths of a second, and the samples of all channels
            // are counted together. At 22050 Hz in stereo that is 22050 * 12 / 100 = 2646 for one
            // channel and 5292 in total.
            EXPECT_EQ(wav->samples.size(), size_t{sound.sample_rate} * 12 / 100 * sound.channels);
        }
    }
    // Two fixed ids beside the computed list, so that a wrong list cannot make the test agree with
    // itself.
    EXPECT_NE(in().sound_bank.find("SOUND_HATCH"), nullptr);
    EXPECT_EQ(in().sound_bank.find("SOUND_PEARL"), nullptr);
}

TEST_F(GeneratedInstall, ModuleFilesAreReadIgnoringCase) {
    // The spelling asked for differs from the file's in its capitals. A match on exact names would
    // find nothing on a file system that tells them apart.
    const auto alien = read_music_file(in().dir.path, "MUSIC/alien.MO3");
    ASSERT_NE(alien, nullptr);
    EXPECT_EQ(*alien, gendata::protracker_module());
    EXPECT_EQ(read_music_file(in().dir.path, "music/Nothing.mo3"), nullptr);
    EXPECT_EQ(read_music_file(in().dir.path, "music"), nullptr);  // a folder reads as nothing
}

TEST(ReadMusicFile, ANamedPipeReadsAsNothingWithoutWaiting) {
#ifdef _WIN32
    // Leaves the test at once, so the lines below do not run on Windows.
    GTEST_SKIP() << "no named pipes in a Windows folder";
#endif
    TempDir dir;
    // Opening a named pipe for reading normally waits until someone opens it for writing, so a
    // plain open would hang the start-up here.
    gendata::make_fifo(dir.path / "music/Alien.mo3");
    // Starts as a pointer to an empty vector, so the null expected at the end must come from the
    // call.
    SharedBytes bytes = std::make_shared<const std::vector<uint8_t>>();
    EXPECT_TRUE(gendata::returns_without_a_writer(dir.path / "music/Alien.mo3",
                                                  [&] { bytes = read_music_file(dir.path, "music/alien.mo3"); }));
    EXPECT_EQ(bytes, nullptr);
}

TEST_F(GeneratedInstall, OneLookupServesTheWholeStartUpListingEachFolderOnce) {
    // The recursive iterator visits what lies below the folder but not the folder itself, hence
    // the start at 1.
    size_t folders = 1;  // the data folder itself
    for (const auto& e : fs::recursive_directory_iterator(in().dir.path)) folders += e.is_directory();

    vexo::PathLookup lookup;
    std::ostringstream warnings;
    auto first = load_game(in().dir.path, /*no_music=*/true, warnings, &lookup);
    ASSERT_TRUE(first.ok()) << load_error_line(first.error());
    // Noted before the second load, which must leave the number unchanged.
    const size_t listings = lookup.listings();
    EXPECT_GT(listings, 0u);  // masks, sounds and module names that miss their exact spelling
    // Only an upper bound: folders in which each name matches at once need no listing, but none
    // may be listed twice.
    EXPECT_LE(listings, folders);
    // The shared install was loaded without this lookup, so equal maps show that sharing one does
    // not change which files are found.
    EXPECT_EQ(first->images.image_map, in().bank.image_map);
    EXPECT_EQ(first->images.icon_map, in().bank.icon_map);
    EXPECT_EQ(first->sounds.sounds, in().sound_bank.sounds);
    ASSERT_NE(first->alien_module, nullptr);

    // Loading again through the same lookup lists nothing more and finds
    // the same files.
    auto second = load_game(in().dir.path, true, warnings, &lookup);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(lookup.listings(), listings);
    EXPECT_EQ(second->images.image_map, first->images.image_map);
    EXPECT_EQ(second->sounds.sounds, first->sounds.sounds);
    ASSERT_NE(second->alien_module, nullptr);
    EXPECT_EQ(*second->alien_module, *first->alien_module);
}

// ---------------------------------------------------------------------------
// Small installs made in the test

struct SmallInstall {
    TempDir dir;
    // Group 0 must remain the image group, because image() and many tests add to it by index. The
    // group supplies folder and prefix: an entry "A" with path "a" becomes IMAGE_A, read from
    // images/a.
    std::vector<gendata::ManifestGroupRecipe> groups{{"G", "images", "IMAGE_", {}}, {"S", "sounds", "SOUND_", {}}};

    // Adds the entry together with its PNG file. Tests that need an entry without a file, or with
    // a broken one, push the entry themselves.
    void image(const std::string& id, const std::string& name, const PixelImage& picture) {
        groups[0].entries.push_back(gendata::image_entry(id, name));
        gendata::write_file(dir.path / "images" / (name + ".png"), gendata::encode_png(picture));
    }
    void file(const std::string& relative, const gendata::Bytes& bytes) {
        gendata::write_file(dir.path / relative, bytes);
    }
    // Writes the groups as they are at this moment; entries added afterwards are not in the file
    // until it is written again.
    void write_manifest() { gendata::write_text(dir.path / "properties/resources.xml", gendata::manifest_text(groups)); }
    // To be called when the entries are complete. It throws on failure, since it returns the
    // manifest by value.
    vexo::Manifest manifest() {
        write_manifest();
        auto m = read_manifest(dir.path);
        if (!m) throw std::runtime_error(load_error_line(m.error()));
        return std::move(m).value();
    }
};

PixelImage filled(uint32_t w, uint32_t h, Pixel p) {
    PixelImage img = vexo::new_pixel_image(w, h);
    for (Pixel& q : img.pixels) q = p;
    return img;
}

TEST(PrepareImages, DerivedImagesNeedBothSources) {
    SmallInstall s;
    const PixelImage mask3 = filled(10, 4, Pixel{9, 9, 9, 77});
    s.image("TANKMASK3", "tankmask3", mask3);  // no IMAGE_AQUARIUM3
    s.image("AQUARIUM2", "aquarium2", filled(10, 400, Pixel{1, 2, 3, 255}));  // no IMAGE_TANKMASK2
    s.image("TITLEPAGEMASK", "titlemask", filled(5, 5, Pixel{4, 4, 4, 200}));  // no IMAGE_TITLEPAGE
    s.image("SCL_VARA", "scl_vara", filled(60, 60, Pixel{50, 60, 70, 255}));
    auto bank = prepare_images(s.dir.path, s.manifest());
    ASSERT_TRUE(bank.ok());
    // Without its background a mask stays the plain picture from its file, colours and alpha
    // alike.
    EXPECT_EQ(bank->image_map.at("IMAGE_TANKMASK3"), mask3);
    EXPECT_EQ(bank->image_map.at("IMAGE_TITLEPAGEMASK"), filled(5, 5, Pixel{4, 4, 4, 200}));
    // The reverse case: a background alone does not bring a mask into being.
    EXPECT_EQ(bank->image_map.count("IMAGE_TANKMASK2"), 0u);
    EXPECT_EQ(bank->image_map.count("IMAGE_VERTCREASE"), 0u);
    // The four pictures written above and nothing else, so no derived image was added.
    EXPECT_EQ(bank->image_map.size(), 4u);
    // Only VARA has a small picture, so only VARA has an icon; a uniform
    // opaque picture scales to its colour times 255/256.
    ASSERT_EQ(bank->icon_map.size(), 1u);
    // The fraction is dropped: 50 * 255 / 256 is 49.8 and gives 49, 60 gives 59 and 70 gives 69,
    // while alpha stays 255.
    EXPECT_EQ(bank->icon_map.at("IMAGE_VARA"), filled(40, 40, Pixel{49, 59, 69, 255}));
}

TEST(PrepareImages, CutsAreClampedToTheBackgroundAndSmallPicturesAreCutFirst) {
    SmallInstall s;
    // The aquarium has 5 rows below y 365, the mask asks for 8; the cut is
    // 6 x 5 and takes the mask's alpha by pixel index.
    PixelImage aquarium = filled(6, 370, Pixel{100, 110, 120, 255});
    // One marked pixel in row 365, column 1, the first row of the cut. It must turn up at (1, 0),
    // which pins down the row where the cut starts.
    aquarium.pixels[365 * 6 + 1] = Pixel{1, 2, 3, 255};
    s.image("AQUARIUM4", "aquarium4", aquarium);
    PixelImage mask = vexo::new_pixel_image(10, 8);
    // Each alpha is the pixel's own index, so the result shows which mask pixel it was taken from.
    // The 80 pixels fit into eight bits.
    for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = Pixel{0, 0, 0, uint8_t(i)};
    s.image("TANKMASK4", "tankmask4", mask);
    // A ZUZ picture larger than its 64 x 24 cell: only the cell is used.
    PixelImage zuz = filled(128, 48, Pixel{255, 0, 0, 255});
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 64; ++x) zuz.pixels[y * 128 + x] = Pixel{0, 255, 0, 255};
    s.image("SCL_ZUZ", "scl_zuz", zuz);

    auto bank = prepare_images(s.dir.path, s.manifest());
    ASSERT_TRUE(bank.ok());
    const PixelImage& cut = bank->image_map.at("IMAGE_TANKMASK4");
    ASSERT_EQ(cut.width, 6u);
    // 370 rows less the 365 above the cut leave 5, and the width is held to the background's 6.
    ASSERT_EQ(cut.height, 5u);
    EXPECT_EQ(at(cut, 0, 0), (Pixel{100, 110, 120, 0}));
    EXPECT_EQ(at(cut, 1, 0), (Pixel{1, 2, 3, 1}));
    // Pixel (5, 4) has index 4 * 6 + 5 = 29 in the cut, which is 6 wide. Taking the alpha by
    // position would give 4 * 10 + 5 = 45 from the mask, which is 10 wide.
    EXPECT_EQ(at(cut, 5, 4), (Pixel{100, 110, 120, 29}));

    // Green only: nothing of the red beyond the cell.
    const PixelImage& icon = bank->icon_map.at("IMAGE_ZUZ");
    for (uint32_t y = 0; y < 40; ++y) {
        for (uint32_t x = 0; x < 40; ++x) {
            // Green comes out as 255 * 255 / 256 = 254. Rows outside 10 to 29 are the clear bars.
            // Scaling the whole 128 x 48 picture would bring in red.
            const Pixel want = y >= 10 && y < 30 ? Pixel{0, 254, 0, 255} : Pixel{};
            ASSERT_TRUE(close_to(at(icon, x, y), want, 3)) << x << ", " << y;
        }
    }
}

TEST(PrepareImages, TheLaterEntryOfAnIdWins) {
    SmallInstall s;
    // Two files under one id. For images the later entry replaces the earlier, unlike the grid
    // lookup and the sound lookup, which go by the first entry with an id.
    s.image("DIALOG", "first", filled(3, 3, Pixel{1, 1, 1, 255}));
    s.image("DIALOG", "second", filled(4, 2, Pixel{2, 2, 2, 255}));
    auto bank = prepare_images(s.dir.path, s.manifest());
    ASSERT_TRUE(bank.ok());
    EXPECT_EQ(bank->image_map.at("IMAGE_DIALOG"), filled(4, 2, Pixel{2, 2, 2, 255}));
}

TEST(PrepareImages, TheFirstFailingImageEndsIt) {
    struct Case {
        const char* what;
        std::function<void(SmallInstall&)> setup;
        vexo::ImageError::Kind kind;
    };
    const std::vector<Case> cases = {
        {"undecodable, before a missing one",
         [](SmallInstall& s) {
             // A sound picture comes first, then one that cannot be decoded, then one with no
             // file. The error must be that of the second, the earliest failure in manifest order.
             s.image("A", "a", filled(2, 2, Pixel{1, 1, 1, 255}));
             s.groups[0].entries.push_back(gendata::image_entry("B", "b"));
             s.file("images/b.png", {'n', 'o', 'p', 'e'});
             s.groups[0].entries.push_back(gendata::image_entry("C", "c"));  // no file
         },
         vexo::ImageError::Kind::Decode},
        {"missing",
         [](SmallInstall& s) { s.groups[0].entries.push_back(gendata::image_entry("C", "c")); },
         vexo::ImageError::Kind::NotFound},
        {"alpha image of another size",
         [](SmallInstall& s) {
             // The alpha comes from a file of its own, 3 x 4 against the picture's 4 x 4. Both
             // decode, so the failure can only come from comparing their sizes.
             s.groups[0].entries.push_back(gendata::image_entry("D", "d", {{"alphaimage", "d_alpha"}}));
             s.file("images/d.png", gendata::encode_png(filled(4, 4, Pixel{1, 1, 1, 255})));
             s.file("images/d_alpha.png", gendata::encode_png(filled(3, 4, Pixel{1, 1, 1, 255})));
         },
         vexo::ImageError::Kind::MaskSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, as the cases reuse the same entry names and files.
        SmallInstall s;
        c.setup(s);
        auto bank = prepare_images(s.dir.path, s.manifest());
        ASSERT_FALSE(bank.ok());
        EXPECT_EQ(bank.error().kind, c.kind);
    }
}

// "e7" and the like.
std::string numbered(std::string stem, int n) {
    stem += std::to_string(n);
    return stem;
}

// Loads with one decoding thread and with sixteen, several times, and
// expects every result to be the first one.
template <class Check>
void with_one_and_many_threads(Check check) {
    // Counts are repeated because an error that depends on timing may not show in one run. A
    // failed ASSERT in the check leaves that call alone, and the other counts still run; the trace
    // tells which count failed.
    for (unsigned threads : {1u, 16u, 1u, 16u, 3u, 16u}) {
        SCOPED_TRACE(threads);
        check(threads);
    }
}

// With many threads a later failure can be met first: entry 21 has no file to decode and may fail
// while earlier pictures are still being worked on. The result must nevertheless be entry 9, as
// with one thread.
TEST(PrepareImages, SeveralBrokenImagesGiveTheFirstInManifestOrderWhateverTheThreads) {
    SmallInstall s;
    for (int n = 0; n < 40; ++n) {
        const std::string name = numbered("e", n);
        // Three different failures, at entries 9, 21 and 33, so the kind of error tells which one
        // was reported.
        if (n == 9) {
            s.groups[0].entries.push_back(gendata::image_entry("E9", name));
            s.file("images/e9.png", {'n', 'o', 'p', 'e'});
        } else if (n == 21) {
            s.groups[0].entries.push_back(gendata::image_entry("E21", name));  // no file
        } else if (n == 33) {
            s.groups[0].entries.push_back(gendata::image_entry("E33", name, {{"alphaimage", "e33_alpha"}}));
            s.file("images/e33.png", gendata::encode_png(filled(4, 4, Pixel{1, 1, 1, 255})));
            s.file("images/e33_alpha.png", gendata::encode_png(filled(3, 4, Pixel{1, 1, 1, 255})));
        } else {
            s.image(numbered("E", n), name, filled(300, 200, Pixel{uint8_t(n), 2, 3, 255}));
        }
    }
    const vexo::Manifest manifest = s.manifest();
    // Compares the full text, path included, because the kind alone would not prove which file was
    // meant.
    const std::string want = "Decode { path: \"" + debug_path(s.dir.path / "images" / "e9.png") +
                             "\", source: Format(\"unrecognised image format\") }";
    with_one_and_many_threads([&](unsigned threads) {
        auto bank = prepare_images(s.dir.path, manifest, nullptr, {threads});
        ASSERT_FALSE(bank.ok());
        EXPECT_EQ(vexo::image_error_debug(bank.error()), want);
    });
}

TEST(PrepareImages, TheBudgetStopsAtTheEntryWhereTheRunningTotalPassesIt) {
    // Twenty 10 x 10 images of 400 bytes each; a broken one at entry 15.
    SmallInstall s;
    // Each entry adds 10 * 10 * 4 = 400 bytes to the running total.
    for (int n = 0; n < 20; ++n) {
        const std::string name = numbered("b", n);
        if (n == 15) {
            s.groups[0].entries.push_back(gendata::image_entry("B15", name));  // no file
        } else {
            s.image(numbered("B", n), name, filled(10, 10, Pixel{uint8_t(n), 0, 0, 255}));
        }
    }
    const vexo::Manifest manifest = s.manifest();
    // The error names the picture whose bytes push the total over the limit, with the budget in
    // the message.
    auto budget_line = [&](const char* file, uint64_t budget) {
        return "Decode { path: \"" + debug_path(s.dir.path / "images" / file) +
               "\", source: Limit(\"the images decoded so far exceed the image memory budget of " +
               std::to_string(budget) + " bytes\") }";
    };
    struct Case {
        uint64_t budget;
        std::string want;
    };
    // A total equal to the budget still fits. With 2800, entries 0 to 6 use it up and b7 is named;
    // with 2799, b6 already makes 2800. With 6000, entries 0 to 14 fit exactly, and the missing
    // file of entry 15 is reported instead.
    const std::vector<Case> cases = {
        {400 * 7, budget_line("b7.png", 400 * 7)},          // entries 0 to 6 fit exactly, 7 passes
        {400 * 7 - 1, budget_line("b6.png", 400 * 7 - 1)},  // one byte less: 6 passes
        {400, budget_line("b1.png", 400)},
        {0, budget_line("b0.png", 0)},
        {400 * 15, "NotFound(\"images/b15\")"},  // the budget holds up to the broken entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        with_one_and_many_threads([&](unsigned threads) {
            auto bank = prepare_images(s.dir.path, manifest, nullptr, {threads, c.budget});
            ASSERT_FALSE(bank.ok());
            EXPECT_EQ(vexo::image_error_debug(bank.error()), c.want);
        });
    }
}

TEST(PrepareImages, OneThreadOrSixteenMakeTheSameBankAndTheSameWarnings) {
    TempDir dir;
    gendata::InstallOptions options;
    // Two sheet pictures are left out of the manifest, so that there are warnings to compare
    // between runs.
    options.without_entries = {"IMAGE_PEARL", "IMAGE_ZZZ"};
    gendata::write_install(dir.path, options);
    const auto manifest = read_manifest(dir.path);
    ASSERT_TRUE(manifest.ok());
    std::optional<ImageBank> first;
    std::string first_warnings;
    with_one_and_many_threads([&](unsigned threads) {
        auto bank = prepare_images(dir.path, *manifest, nullptr, {threads});
        ASSERT_TRUE(bank.ok()) << vexo::image_error_debug(bank.error());
        std::ostringstream warnings;
        (void)build_sprite_sheets(*bank, manifest_grid_lookup(*manifest), warnings);
        // The first run, with one thread, becomes the reference. The bank is moved out only after
        // its sheets have been built, and the return leaves just this call of the check.
        if (!first) {
            first = std::move(bank).value();
            first_warnings = warnings.str();
            return;
        }
        EXPECT_EQ(bank->image_map, first->image_map);
        EXPECT_EQ(bank->icon_map, first->icon_map);
        EXPECT_EQ(warnings.str(), first_warnings);
    });
    // The lines stand in the reverse order of the ids left out above, so their order does not come
    // from that list.
    EXPECT_EQ(first_warnings, "warning: missing IMAGE_ZZZ\nwarning: missing IMAGE_PEARL\n");
}

TEST(ImageBudget, PassesOnlyWhenTheTotalExceedsTheLimitAndNeverWraps) {
    struct Case {
        uint64_t limit;
        std::vector<uint64_t> takes;
        std::vector<bool> within;
        uint64_t used;
    };
    const uint64_t max = UINT64_MAX;
    // With limit 100, 60 and 40 fill it exactly and 0 still fits, then 1 makes 101 and fails. In
    // the last row max + 5 would wrap round to 4 and look small again; staying at max keeps the
    // answer false.
    const std::vector<Case> cases = {
        {100, {60, 40, 0, 1}, {true, true, true, false}, 101},
        {0, {0, 1}, {true, false}, 1},
        {max, {max - 1, 1, 1}, {true, true, true}, max},  // saturates at the limit
        {kImageBankBudget, {max, 5}, {false, false}, max},  // no wrap back under the limit
    };
    for (const Case& c : cases) {
        ImageBudget budget(c.limit);
        // The same budget object takes the whole row, so each answer depends on the sum of the
        // amounts before it.
        for (size_t i = 0; i < c.takes.size(); ++i) EXPECT_EQ(budget.take(c.takes[i]), c.within[i]) << i;
        EXPECT_EQ(budget.used(), c.used);
    }
    // Four bytes for each pixel: 3500 * 3500 * 4 is 49,000,000.
    EXPECT_EQ(ImageBudget::bytes_of(filled(3500, 3500, Pixel{})), 49'000'000u);
}

TEST(LoadSoundBytes, EachWayOfFailingGivesNothing) {
    SmallInstall s;
    // A group before the sounds whose entries carry their whole ids.
    s.groups.insert(s.groups.begin() + 1,
                    gendata::ManifestGroupRecipe{"P", "", "", {gendata::image_entry("SOUND_PICTURE", "images/picture")}});
    // This file exists and is a valid picture, so SOUND_PICTURE gives nothing because of the kind
    // of its entry and not because of a missing file.
    s.file("images/picture.png", gendata::encode_png(filled(1, 1, Pixel{})));
    const std::vector<int16_t> tone = gendata::tone_samples(100, 10);
    // Taken after the insertion above, which can move the groups in memory and would leave an
    // earlier reference dangling. The sounds are still the last group.
    auto& sounds = s.groups.back().entries;
    // Both files: the Ogg bytes as they are (any bytes: they are not decoded here).
    sounds.push_back(gendata::sound_entry("BOTH", "both"));
    // The Ogg file is preferred when both exist, and the expected result is exactly these seven
    // bytes.
    s.file("sounds/both.ogg", {'O', 'g', 'g', 'S', 1, 2, 3});
    s.file("sounds/both.au", gendata::au_pcm16(tone));
    // AU in an encoding that is not read.
    sounds.push_back(gendata::sound_entry("ALAW", "alaw"));
    s.file("sounds/alaw.au", gendata::au_mulaw(tone, gendata::AuHeader{}.with_encoding(27)));
    // Listed, but no file.
    sounds.push_back(gendata::sound_entry("GONE", "gone"));
    // The first entry with the id is the image above.
    sounds.push_back(gendata::sound_entry("PICTURE", "picture"));
    // The AU file is readable, but the id already belongs to the image in the group before, and
    // the lookup stops at the first entry.
    s.file("sounds/picture.au", gendata::au_pcm16(tone));
    // Named pipes: an Ogg file that cannot be read gives nothing (the AU
    // beside it is not tried), and so does a lone AU.
#ifndef _WIN32  // (no named pipes in a Windows folder)
    sounds.push_back(gendata::sound_entry("PIPE", "pipe"));
    // The pipe exists under the Ogg name, so it is chosen over the readable AU beside it, and
    // failing to read it ends the search.
    gendata::make_fifo(s.dir.path / "sounds/pipe.ogg");
    s.file("sounds/pipe.au", gendata::au_pcm16(tone));
    sounds.push_back(gendata::sound_entry("PIPEAU", "pipeau"));
    gendata::make_fifo(s.dir.path / "sounds/pipeau.au");
#endif
    // A mu-law AU with capitals in its extension.
    sounds.push_back(gendata::sound_entry("LOUD", "loud"));
    // The entry says "loud" and the file is "Loud.Au", so both the name and the extension have to
    // be matched without regard to capitals.
    s.file("sounds/Loud.Au", gendata::au_mulaw(tone, gendata::AuHeader{}.with_rate(11025)));

    // Built last, so that it lists all the entries pushed above.
    const vexo::Manifest m = s.manifest();
    EXPECT_EQ(load_sound_bytes(s.dir.path, m, "SOUND_BOTH"), (std::vector<uint8_t>{'O', 'g', 'g', 'S', 1, 2, 3}));
    EXPECT_EQ(load_sound_bytes(s.dir.path, m, "SOUND_ALAW"), std::nullopt);
    EXPECT_EQ(load_sound_bytes(s.dir.path, m, "SOUND_GONE"), std::nullopt);
    EXPECT_EQ(load_sound_bytes(s.dir.path, m, "SOUND_PICTURE"), std::nullopt);
    EXPECT_EQ(load_sound_bytes(s.dir.path, m, "SOUND_UNLISTED"), std::nullopt);
#ifndef _WIN32
    for (const auto& [id, pipe] : {std::pair{"SOUND_PIPE", "pipe.ogg"}, std::pair{"SOUND_PIPEAU", "pipeau.au"}}) {
        // Holds a value at first, so that nullopt afterwards must be the result of the call.
        std::optional<std::vector<uint8_t>> bytes{std::vector<uint8_t>{1}};
        EXPECT_TRUE(gendata::returns_without_a_writer(s.dir.path / "sounds" / pipe,
                                                      [&] { bytes = load_sound_bytes(s.dir.path, m, id); }));
        EXPECT_EQ(bytes, std::nullopt) << pipe;
    }
#endif
    const auto loud = load_sound_bytes(s.dir.path, m, "SOUND_LOUD");
    ASSERT_TRUE(loud.has_value());
    const auto wav = parse_wav(*loud);
    ASSERT_TRUE(wav.ok());
    // The rate comes from the AU header, and decoding mu-law keeps the number of samples.
    EXPECT_EQ(wav->rate, 11025u);
    EXPECT_EQ(wav->samples.size(), tone.size());
}

TEST(ReadManifest, ReadAndParseFailuresNameTheirStep) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setup;
        // The full line shown to the user. Its first word, read or parse, tells which step failed.
        std::string line;
    };
    const fs::path manifest = "properties/resources.xml";
    // The byte 0xFF cannot occur in UTF-8, so the first row fails before parsing begins. In the
    // last row the Image tag is on the third line, which the message must name; the missing path
    // is reported although the tags are also left unclosed.
    const std::vector<Case> cases = {
        {"not UTF-8",
         [&](const fs::path& d) { gendata::write_file(d / manifest, {'<', 0xFF, '>'}); },
         "read resources.xml: stream did not contain valid UTF-8"},
        {"a folder",
         // (Windows refuses to open a folder as a file: it is still a folder.)
         [&](const fs::path& d) { fs::create_directories(d / manifest); },
         "read resources.xml: Is a directory"},
        {"missing",
         [&](const fs::path& d) { fs::create_directories(d / "properties"); },
         "read resources.xml: No such file or directory"},
#ifndef _WIN32  // (Windows has no endless device file)
        {"a link to an endless device",
         [&](const fs::path& d) {
             // Reading through this link would never come to an end, so the kind of file has to be
             // checked before its content is read.
             fs::create_directories(d / "properties");
             fs::create_symlink("/dev/zero", d / manifest);
         },
         "read resources.xml: not a regular file"},
        {"a named pipe", [&](const fs::path& d) { gendata::make_fifo(d / manifest); },
         "read resources.xml: not a regular file"},
#endif
        {"an entry without its path",
         [&](const fs::path& d) {
             gendata::write_text(d / manifest, "<ResourceManifest>\n<Resources id=\"g\">\n<Image id=\"x\"/>\n");
         },
         "parse resources.xml: MissingAttr { line: 3, tag: \"Image\", attr: \"path\" }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.setup(dir.path);
        // Empty until the lambda has run, because a result cannot be made before there is a
        // manifest or an error to put in it.
        std::optional<vexo::Result<vexo::Manifest, LoadError>> m;
        // Each case goes through the helper, not just the pipe, so that one loop serves the whole
        // table.
        EXPECT_TRUE(gendata::returns_without_a_writer(dir.path / manifest, [&] { m = read_manifest(dir.path); }));
        ASSERT_FALSE(m->ok());
        EXPECT_EQ(load_error_line(m->error()), c.line);
    }
}

// A missing sound, sheet picture or module does not stop the loading, but an image that the
// manifest lists and that cannot be loaded does.
TEST(LoadGame, LoadsInOrderAndStopsAtTheFirstFatalError) {
    {
        SmallInstall s;
        s.image("A", "a", filled(2, 2, Pixel{1, 1, 1, 255}));
        // Just one of the two modules is written, with capitals in its extension. It must be
        // found, while the other is expected as null and not as an error.
        s.file("music/alien.MO3", {1, 2, 3});
        s.write_manifest();
        std::ostringstream warnings;
        auto game = load_game(s.dir.path, /*no_music=*/true, warnings);
        ASSERT_TRUE(game.ok());
        EXPECT_EQ(warnings.str(), "");  // no music library asked for
        EXPECT_EQ(game->music_library, nullptr);
        EXPECT_EQ(game->images.image_map.size(), 1u);
        ASSERT_NE(game->alien_module, nullptr);
        EXPECT_EQ(*game->alien_module, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(game->finwh2_module, nullptr);
        EXPECT_EQ(game->data_dir, s.dir.path);
    }
    {
        SmallInstall s;
        // An entry without a file makes the image step fail, and the message names that step.
        s.groups[0].entries.push_back(gendata::image_entry("A", "a"));
        s.write_manifest();
        std::ostringstream warnings;
        auto game = load_game(s.dir.path, true, warnings);
        ASSERT_FALSE(game.ok());
        EXPECT_EQ(load_error_line(game.error()), "load images: NotFound(\"images/a\")");
    }
}

TEST(ManifestGridLookup, GivesTheFirstEntrysGridWhenItIsAnImage) {
    // IMAGE_A is listed twice with different grids, and IMAGE_S first as a sound and then as an
    // image, so the outcome shows which entry is used.
    const auto parsed = vexo::parse_resource_manifest(
        "<Resources id=\"g\">\n"
        "<Image id=\"IMAGE_A\" path=\"a\" cols=\"4\" rows=\"3\"/>\n"
        "<Image id=\"IMAGE_A\" path=\"b\" cols=\"7\"/>\n"
        "<Sound id=\"IMAGE_S\" path=\"s\"/>\n"
        "<Image id=\"IMAGE_S\" path=\"t\" cols=\"2\"/>\n"
        "<Image id=\"IMAGE_B\" path=\"b\"/>\n");
    ASSERT_TRUE(parsed.ok());
    const ManifestGridLookup lookup = manifest_grid_lookup(*parsed);
    // Turns the result into an optional pair, which can be compared with == directly.
    const auto grid = [&](std::string_view id) -> std::optional<std::pair<int32_t, int32_t>> {
        const auto g = lookup(id);
        if (!g) return std::nullopt;
        return std::pair{g->cols, g->rows};
    };
    // The first entry gives 4 x 3, not the 7 columns of the second. IMAGE_B names neither number
    // and gets 1 x 1. IMAGE_S gives nothing, since its first entry is a sound and the image after
    // it is not looked at.
    EXPECT_EQ(grid("IMAGE_A"), std::pair(4, 3));
    EXPECT_EQ(grid("IMAGE_B"), std::pair(1, 1));
    EXPECT_EQ(grid("IMAGE_S"), std::nullopt);
    EXPECT_EQ(grid("IMAGE_NONE"), std::nullopt);
}

TEST(LoadMusicLibrary, NoMusicLoadsNothingAndSaysNothing) {
    std::ostringstream warnings;
    // With music turned off a null library is the normal result, so no warning may be written for
    // it.
    EXPECT_EQ(load_music_library(true, warnings), nullptr);
    EXPECT_EQ(warnings.str(), "");
}

}  // namespace
}  // namespace finwhirl::app
