/*
 * Feeds short manifest texts to vexo::parse_resource_manifest and compares what comes back, a
 * Manifest or a ManifestError, often as a whole value, so that a wrong field, line number or
 * message shows up. Good texts go through parse_ok and faulty ones through parse_err; image_of and
 * image_err wrap these for tests that vary the attributes of one Image tag. The builders bad,
 * syntax and missing make the expected errors. Further tests cover find_resource,
 * manifest_error_debug and a round trip through the gendata writer. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gendata/manifest.hpp"
#include "vexo/resources.hpp"

namespace {

using vexo::AnimType;
using vexo::Manifest;
using vexo::ManifestError;
using vexo::ManifestResource;

// A failed parse records a non-fatal failure with the error's debug text and yields an empty
// Manifest, so the calling test runs on. Callers must therefore check sizes with ASSERT_EQ or use
// at() before they rely on a group or entry being there.
Manifest parse_ok(std::string_view text) {
    auto r = vexo::parse_resource_manifest(text);
    EXPECT_TRUE(r.ok()) << text << "\n -> "
                        << (r.ok() ? "" : vexo::manifest_error_debug(r.error()));
    return r.ok() ? *r : Manifest{};
}

// The mirror of parse_ok: if the text parses after all, the failure is recorded here and a default
// ManifestError is returned, so that the caller's comparison can still run.
ManifestError parse_err(std::string_view text) {
    auto r = vexo::parse_resource_manifest(text);
    EXPECT_FALSE(r.ok()) << text;
    return r.ok() ? ManifestError{} : r.error();
}

// The single Image of a text that is one group holding one Image tag.
ManifestResource::Image image_of(const std::string& attrs) {
    Manifest m = parse_ok("<Resources id=g><Image id=x path=p " + attrs + ">");
    // ADD_FAILURE with a return stands in for ASSERT_EQ here, because googletest's fatal
    // assertions work only in functions that return void.
    if (m.groups.size() != 1 || m.groups[0].entries.size() != 1) {
        ADD_FAILURE() << attrs;
        return {};
    }
    const auto* image = std::get_if<ManifestResource::Image>(&m.groups[0].entries[0].value);
    EXPECT_NE(image, nullptr);
    return image ? *image : ManifestResource::Image{};
}

// The error of a text that is one group holding one Image tag.
ManifestError image_err(const std::string& attrs) {
    return parse_err("<Resources id=g><Image id=x path=p " + attrs + ">");
}

// Expected BadValue error. The attribute is given in lower case, as the parser reports it whatever
// the text's spelling, and the value exactly as it stands in the text.
ManifestError bad(uint64_t line, std::string attr, std::string value) {
    return ManifestError{ManifestError::BadValue{line, std::move(attr), std::move(value)}};
}

ManifestError syntax(uint64_t line, std::string msg) {
    return ManifestError{ManifestError::Syntax{line, std::move(msg)}};
}

ManifestError missing(uint64_t line, std::string tag, std::string attr) {
    return ManifestError{ManifestError::MissingAttr{line, std::move(tag), std::move(attr)}};
}

// Plain text, the XML declaration, a doctype and comments are skipped, and a tag inside a comment
// is not read. ResourceManifest is accepted as an element without making a group, and closing tags
// with no matching opening tag do no harm.
TEST(Manifest, TextsWithoutElementsGiveNoGroups) {
    for (const char* text : {"", "just words > and more", "<?xml version=\"1.0\"?>",
                             "<!DOCTYPE x><!-- <Image id=a> --><!---->",
                             "<ResourceManifest></ResourceManifest>", "</Image></Other>"}) {
        EXPECT_EQ(parse_ok(text), Manifest{}) << text;
    }
}

TEST(Manifest, AMinimalImageGetsEveryDefault) {
    Manifest m =
        parse_ok("<Resources id=\"a\">\n  <Image id=\"x\" path=\"fish\"/>\n</Resources>\n");
    ManifestResource::Image expected;
    expected.id = "x";
    expected.path = "fish";
    // Comparing the whole Manifest against an Image with just id and path set shows that the
    // parser leaves the other fields at the type's own defaults. The checks after it pin some of
    // those defaults, since a changed one would otherwise pass on both sides.
    EXPECT_EQ(m, (Manifest{{{"a", {ManifestResource{expected}}}}}));
    EXPECT_EQ(expected.cols, 1);
    EXPECT_EQ(expected.rows, 1);
    EXPECT_EQ(expected.anim_params, vexo::AnimParams{});
}

TEST(Manifest, SetDefaultsPrefixesIdsAndJoinsPathsUntilTheNextGroup) {
    // The folder is joined with one "/" and backslashes become slashes, so images\sub and fish
    // give images/sub/fish; both mask paths are joined in the same way. Each SetDefaults replaces
    // both values rather than merging with the one before. An empty folder adds no leading slash,
    // so G keeps the path "g".
    Manifest m = parse_ok(
        "<Resources id=a>"
        "<SetDefaults path='images\\sub' idprefix=IMAGE_>"
        "<Image id=FISH path=fish alphaimage=fish_ alphagrid='grid\\g'>"
        "<Sound id=S path='x\\y'>"
        "<SetDefaults>"  // both attributes absent: both become empty
        "<Font id=F path=f>"
        "<SetDefaults path='' idprefix>"
        "<Font id=G path=g>"
        "<SetDefaults path=d idprefix=P_>"
        "<Resources id=b>"
        "<Font id=H path='h\\i'>");
    ASSERT_EQ(m.groups.size(), 2u);
    const auto& a = m.groups[0].entries;
    ASSERT_EQ(a.size(), 4u);
    const auto& fish = std::get<ManifestResource::Image>(a[0].value);
    EXPECT_EQ(fish.id, "IMAGE_FISH");
    EXPECT_EQ(fish.path, "images/sub/fish");
    EXPECT_EQ(fish.alphaimage, "images/sub/fish_");
    EXPECT_EQ(fish.alphagrid, "images/sub/grid/g");
    EXPECT_EQ(a[1].id(), "IMAGE_S");
    EXPECT_EQ(a[1].path(), "images/sub/x/y");
    EXPECT_EQ(a[2], (ManifestResource{ManifestResource::Font{"F", "f"}}));
    EXPECT_EQ(a[3], (ManifestResource{ManifestResource::Font{"G", "g"}}));
    // The new group dropped the folder "d" and the prefix "P_" set just before it. The backslash
    // is still turned into a slash, so that conversion doesn't depend on a folder being set.
    EXPECT_EQ(m.groups[1].entries[0], (ManifestResource{ManifestResource::Font{"H", "h/i"}}));
}

TEST(Manifest, GroupsOpenCloseAndNeverNest) {
    Manifest m = parse_ok(
        "<Resources id=a/>"  // the slash closes nothing
        "<Font id=1 path=p>"
        "</ Resources>"  // empty name: closes nothing either
        "<Font id=2 path=p>"
        "<Resources id=b>"  // finishes a
        "<Font id=3 path=p>"
        "</resources>"  // other closing names are ignored
        "<Font id=4 path=p>"
        "</Resources>"
        "<Resources id=a>"   // one id for two groups is fine
        "<Resources id=''>"  // an empty group, and an empty id
        "<Resources id=c>"
        "<Font id='' path=>");  // no closing tag: kept all the same
    ASSERT_EQ(m.groups.size(), 5u);
    // Entries 1 and 2 fall into the first group because neither slash form closes it, and 3 and 4
    // into b because the lower-case closing name is ignored. The repeated id "a" makes a new,
    // empty group instead of reopening the first.
    const std::vector<std::string> ids = {"a", "b", "a", "", "c"};
    const std::vector<size_t> sizes = {2, 2, 0, 0, 1};
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(m.groups[i].id, ids[i]);
        EXPECT_EQ(m.groups[i].entries.size(), sizes[i]) << "group " << i;
    }
    EXPECT_EQ(m.groups[1].entries[1].id(), "4");
    // An attribute that is present but empty is valid for id and path; it differs from a missing
    // one, which is an error.
    EXPECT_EQ(m.groups[4].entries[0], (ManifestResource{ManifestResource::Font{"", ""}}));
}

TEST(Manifest, IntegerAttributes) {
    struct Case {
        const char* attrs;
        int32_t cols;
    };
    // cols is raised to at least 1, so 0 and -3 both read as 1, and a bare attribute counts as
    // absent. The digit after the no-break space is written \x35 because a C++ hex escape takes in
    // every hex digit that follows, so a plain 5 would become part of \xA0.
    const Case ok[] = {
        {"", 1},
        {"cols", 1},  // bare
        {"cols=0", 1},
        {"cols=-3", 1},
        {"cols=' 4 '", 4},
        {"cols='\t+7\r\n'", 7},
        {"cols=007", 7},
        {"cols=2147483647", 2147483647},
        // Trimming takes Unicode white space: no-break space, ideographic
        // space, vertical tab.
        {"cols='\xC2\xA0\x35\xE3\x80\x80'", 5},  // \x35 is "5"
        {"cols='\v6\v'", 6},
    };
    for (const Case& c : ok) EXPECT_EQ(image_of(c.attrs).cols, c.cols) << c.attrs;

    EXPECT_EQ(image_of("rows=-3 cols=2").rows, 1);
    EXPECT_EQ(image_of("rows=' 12'").rows, 12);
    // Unlike cols and rows, the delays have no lower bound: negative values down to the int32_t
    // minimum are kept, and so is zero.
    const auto delays = image_of("framedelay=-2147483648 begindelay=-5").anim_params;
    EXPECT_EQ(delays.framedelay, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(delays.begindelay, -5);
    EXPECT_EQ(image_of("framedelay=0").anim_params.framedelay, 0);

    struct Bad {
        const char* attrs;
        const char* attr;
        const char* value;
    };
    // With an "=" the value must be a number, so "cols=" fails where a bare "cols" gives the
    // default. 2147483648 is one past the int32_t maximum, and the twenty-digit value wouldn't fit
    // in 64 bits either; both must be reported and not wrap round. One sign at most is allowed, so
    // "+-1" fails.
    const Bad bads[] = {
        {"cols=4x", "cols", "4x"},
        {"cols=", "cols", ""},
        {"cols=''", "cols", ""},
        {"cols='  '", "cols", "  "},
        {"cols=+", "cols", "+"},
        {"cols=-", "cols", "-"},
        {"cols='1 2'", "cols", "1 2"},
        {"cols=2147483648", "cols", "2147483648"},
        {"cols=99999999999999999999", "cols", "99999999999999999999"},
        {"COLS=0x10", "cols", "0x10"},
        {"rows=1.5", "rows", "1.5"},
        {"framedelay=-2147483649", "framedelay", "-2147483649"},
        {"begindelay=+-1", "begindelay", "+-1"},
        // The value is kept as written, untrimmed.
        {"cols=' 4x '", "cols", " 4x "},
    };
    for (const Bad& b : bads) EXPECT_EQ(image_err(b.attrs), bad(1, b.attr, b.value)) << b.attrs;
}

TEST(Manifest, AnimAttribute) {
    struct Case {
        const char* attrs;
        AnimType anim;
    };
    // Animation names match in any letter case, and a bare attribute means none.
    const Case ok[] = {{"", AnimType::none},          {"anim", AnimType::none},
                       {"anim=none", AnimType::none}, {"anim=ONCE", AnimType::once},
                       {"anim=Loop", AnimType::loop}, {"anim=PingPong", AnimType::pingpong}};
    for (const Case& c : ok) EXPECT_EQ(image_of(c.attrs).anim_params.anim, c.anim) << c.attrs;

    // Animation names are not trimmed, in contrast to the integers, so one leading space makes the
    // value bad.
    EXPECT_EQ(image_err("anim=' loop'"), bad(1, "anim", " loop"));
    EXPECT_EQ(image_err("ANIM=bounce"), bad(1, "anim", "bounce"));
    EXPECT_EQ(image_err("anim="), bad(1, "anim", ""));
}

TEST(Manifest, IntegerListAttributes) {
    // White space is trimmed around each item of a list, so "5, 10 ,15" reads as 5, 10, 15.
    const auto p = image_of("perframedelay='5, 10 ,15' framemap=' -1 '").anim_params;
    EXPECT_EQ(p.perframedelay, (std::vector<int32_t>{5, 10, 15}));
    EXPECT_EQ(p.framemap, (std::vector<int32_t>{-1}));
    EXPECT_TRUE(image_of("perframedelay framemap").anim_params.perframedelay.empty());

    // Each item must be an integer in range. An empty value counts as one empty item and fails,
    // whereas the bare attribute above gives an empty list. The error holds the whole list and not
    // just the item at fault: "1,x,2" is reported in full.
    for (const char* value : {"5,,6", "5,", ",5", "", " ", "1,x,2", "1;2", "1,2147483648"}) {
        EXPECT_EQ(image_err(std::string("framemap='") + value + "'"), bad(1, "framemap", value))
            << value;
    }
}

// Only the presence of the attribute matters and its value is never looked at, so even "false"
// turns the flag on.
TEST(Manifest, DdSurfaceIsTrueWhenPresentInAnyForm) {
    EXPECT_FALSE(image_of("").ddsurface);
    EXPECT_TRUE(image_of("ddsurface").ddsurface);
    EXPECT_TRUE(image_of("DDSurface=false").ddsurface);
    EXPECT_TRUE(image_of("ddsurface=''").ddsurface);
}

// The tag lists its attributes in the reverse of the reading order, and each step drops the one
// just reported. This pins the order cols, rows, anim, framedelay, begindelay, perframedelay,
// framemap, whatever their places in the text.
TEST(Manifest, AnImageReadsItsAttributesInOrder) {
    // Several faults on one tag: the first in reading order is reported.
    EXPECT_EQ(
        image_err("framemap=x perframedelay=y begindelay=z framedelay=w anim=q rows=r cols=c"),
        bad(1, "cols", "c"));
    EXPECT_EQ(image_err("framemap=x perframedelay=y begindelay=z framedelay=w anim=q rows=r"),
              bad(1, "rows", "r"));
    EXPECT_EQ(image_err("framemap=x perframedelay=y begindelay=z framedelay=w anim=q"),
              bad(1, "anim", "q"));
    EXPECT_EQ(image_err("framemap=x perframedelay=y begindelay=z framedelay=w"),
              bad(1, "framedelay", "w"));
    EXPECT_EQ(image_err("framemap=x perframedelay=y begindelay=z"), bad(1, "begindelay", "z"));
    EXPECT_EQ(image_err("framemap=x perframedelay=y"), bad(1, "perframedelay", "y"));
}

TEST(Manifest, SoundVolumeAndAlias) {
    // at() and std::get throw if the entry is absent or of another kind, so a failed parse ends
    // the test with an exception instead of reading out of bounds. The result is an optional,
    // which keeps "no volume given" apart from 0.
    const auto volume_of = [](const std::string& attrs) {
        Manifest m = parse_ok("<Resources id=g><Sound id=s path=p " + attrs + ">");
        return std::get<ManifestResource::Sound>(m.groups.at(0).entries.at(0).value).volume;
    };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* attrs;
        double volume;
    };
    // Digits may be absent on one side of the point, and the words for infinity match in any case.
    // Values out of range don't fail: 1e999 becomes infinity and 1e-999 becomes 0. The comparison
    // is exact, so the thirty-digit value must round to the same double as the C++ literal.
    const Case ok[] = {
        {"volume=0.5", 0.5},
        {"volume=' 1e2 '", 100.0},
        {"volume=-.5", -0.5},
        {"volume=5.", 5.0},
        {"volume=+2E-1", 0.2},
        {"volume=007", 7.0},
        {"volume=INF", inf},
        {"volume=-Infinity", -inf},
        {"volume=1e999", inf},
        {"volume=-1e999", -inf},
        {"volume=1e-999", 0.0},
        {"volume='\xC2\xA0\x31'", 1.0},  // \x31 is "1"
        {"volume=123456789012345678901234567890e-30", 123456789012345678901234567890e-30},
    };
    for (const Case& c : ok) EXPECT_EQ(volume_of(c.attrs), c.volume) << c.attrs;
    // NaN is unequal to itself, so it can't stand in the table above and needs its own check.
    EXPECT_TRUE(std::isnan(*volume_of("volume=nAn")));
    EXPECT_EQ(volume_of(""), std::nullopt);
    EXPECT_EQ(volume_of("volume"), std::nullopt);

    // The whole value must be a number: a valid start such as "1.2" in "1.2.3" or "1" in "1f" is
    // not enough. An exponent needs digits both before and after the "e", and a comma is no
    // decimal point.
    for (const char* value : {"", ".", "+", "1e", "1e+", "1.2.3", "0x10", "1 000", "e5", "infinit",
                              "nan(1)", "1,5", "1f"}) {
        EXPECT_EQ(
            parse_err(std::string("<Resources id=g><Sound id=s path=p volume='") + value + "'>"),
            bad(1, "volume", value))
            << value;
    }

    Manifest m =
        parse_ok("<Resources id=g><Sound id=s path=p alias=' Other '><Sound id=t path=q alias>");
    // The alias is kept untrimmed, with both spaces, while a bare alias counts as absent.
    EXPECT_EQ(std::get<ManifestResource::Sound>(m.groups[0].entries[0].value).alias, " Other ");
    EXPECT_EQ(std::get<ManifestResource::Sound>(m.groups[0].entries[1].value).alias, std::nullopt);
}

TEST(Manifest, AttributeSyntax) {
    struct Case {
        const char* tag;
        const char* id;
        const char* path;
    };
    // White space is allowed around "=", and a quote of the other kind is an ordinary character
    // inside a quoted value. A slash is dropped only at the very end of the tag, so a/b keeps its
    // own. After "path=" with nothing but spaces the value is empty, not missing.
    const Case cases[] = {
        {"<Font id='a' path=\"b\">", "a", "b"},
        {"<Font id=\"a'\"path='b\"'>", "a'", "b\""},  // no white space needed after a quote
        {"<Font\tid = a\n path\r\n=\fb>", "a", "b"},
        {"<Font id=a/b path=c/>", "a/b", "c"},  // a final slash is dropped
        {"<Font ID=a id=b path=c>", "b", "c"},  // last wins, any case
        {"<Font id=a path=>", "a", ""},
        {"<Font id=a path=   >", "a", ""},
        {"<Font path=p id='open ended>", "open ended", "p"},  // runs to the tag's end
    };
    for (const Case& c : cases) {
        Manifest m = parse_ok(std::string("<Resources id=g>") + c.tag);
        ASSERT_EQ(m.groups.at(0).entries.size(), 1u) << c.tag;
        EXPECT_EQ(m.groups[0].entries[0], (ManifestResource{ManifestResource::Font{c.id, c.path}}))
            << c.tag;
    }
}

TEST(Manifest, TagsEndAtTheFirstGreaterThanEvenInQuotes) {
    // The id's quote runs to the end of the inner text "Image id="x", and
    // path stood only after the ">".
    EXPECT_EQ(parse_err("<Resources id=g>\n<Image id=\"x>y\" path=z>"),
              missing(2, "Image", "path"));
    // The tag ends inside the quotes, so the id is "x". The remainder, y" path=z>, is plain text
    // between tags and can't replace the path "p" read before it.
    Manifest m = parse_ok("<Resources id=g><Font path=p id=\"x>y\" path=z>");
    EXPECT_EQ(m.groups[0].entries.at(0), (ManifestResource{ManifestResource::Font{"x", "p"}}));
}

TEST(Manifest, MissingAndBareIdOrPath) {
    EXPECT_EQ(parse_err("<Resources>"), missing(1, "Resources", "id"));
    EXPECT_EQ(parse_err("<Resources ID>"), missing(1, "Resources", "id"));
    EXPECT_EQ(parse_err("<Resources id=g>\n\n\n\n\n\n<Image id=x\n path>"),
              missing(7, "Image", "path"));
    EXPECT_EQ(parse_err("<Resources id=g><Sound path=p>"), missing(1, "Sound", "id"));
    // The last attribute of a name wins even when it is bare, so the second id takes away the
    // value "a" and the id counts as missing.
    EXPECT_EQ(parse_err("<Resources id=g><Font id=a id path=p>"), missing(1, "Font", "id"));
    // An "=" where a name should begin ends the attributes.
    EXPECT_EQ(parse_err("<Resources id=g><Font id=a =x path=p>"), missing(1, "Font", "path"));
}

TEST(Manifest, EntriesOutsideAGroup) {
    EXPECT_EQ(parse_err("<Image id=a path=b>"),
              (ManifestError{ManifestError::OutsideGroup{1, "Image"}}));
    EXPECT_EQ(parse_err("<Resources id=g></Resources>\n<Sound id=a path=b>"),
              (ManifestError{ManifestError::OutsideGroup{2, "Sound"}}));
    // The entry is read completely first.
    EXPECT_EQ(parse_err("<Font id=a>"), missing(1, "Font", "path"));
    EXPECT_EQ(parse_err("<Image id=a path=b cols=z>"), bad(1, "cols", "z"));
    // SetDefaults is allowed outside a group; it is the Image after it that fails.
    EXPECT_EQ(parse_err("<SetDefaults path=a><Image id=a path=b>"),
              (ManifestError{ManifestError::OutsideGroup{1, "Image"}}));
}

TEST(Manifest, UnknownElements) {
    struct Case {
        const char* text;
        const char* msg;
    };
    // Element names are case-sensitive, unlike attribute names. A name runs up to white space or
    // the tag's end, so slashes and quotes within it belong to it, and a space right after "<"
    // leaves it empty.
    const Case cases[] = {
        {"<resources id=a>", "unknown element <resources>"},
        {"<>", "unknown element <>"},
        {"< Resources id=a>", "unknown element <>"},
        {"<Resources id=a><IMAGE id=x path=y>", "unknown element <IMAGE>"},
        {"<Resources id=a><Image/x id=x path=y>", "unknown element <Image/x>"},
        {"<Resources id=a>\n<a\"b id=x>", "unknown element <a\"b>"},
    };
    for (const Case& c : cases) {
        const auto e = parse_err(c.text);
        // The line is copied from the error itself, so this compares only the kind and the
        // message; the check after the loop covers the line.
        EXPECT_EQ(e, syntax(e.line(), c.msg)) << c.text;
    }
    EXPECT_EQ(parse_err("<Resources id=a>\n<Other>").line(), 2u);
}

TEST(Manifest, ElementNamesEndAtUnicodeWhiteSpaceButAttributesSplitOnAsciiOnly) {
    // A name ends at any Unicode white space; attribute reading starts at
    // that character, which is not white space between attributes, so it
    // joins the first attribute's name.
    for (const char* space : {"\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8", "\v"}) {
        // The character sticks to "id" and forms an attribute of another name, so id is missing.
        // With a space after it, as in the next check, it becomes a bare attribute by itself,
        // which is ignored. The vertical tab behaves this way too: it ends an element name but
        // doesn't separate attributes.
        EXPECT_EQ(parse_err(std::string("<Resources id=g><Image") + space + "id=a path=b>"),
                  missing(1, "Image", "id"))
            << space;
        Manifest m = parse_ok(std::string("<Resources id=g><Image") + space + " id=a path=b>");
        EXPECT_EQ(m.groups.at(0).entries.at(0).id(), "a");
    }
    // Attribute names and unquoted values end at ASCII white space only.
    EXPECT_EQ(parse_err("<Resources id=g><Font id\xC2\xA0=a path=b>"), missing(1, "Font", "id"));
    // The unquoted id runs on over the no-break space, the text "path=c" and the vertical tab up
    // to ">", so the path remains "b".
    Manifest m = parse_ok("<Resources id=g><Font path=b id=a\xC2\xA0path=c\vx>");
    EXPECT_EQ(m.groups.at(0).entries.at(0),
              (ManifestResource{ManifestResource::Font{"a\xC2\xA0path=c\vx", "b"}}));
    // Not white space: the name runs on.
    EXPECT_EQ(parse_err("<Resources id=g><Image\xE2\x80\x8Bid=a>"),
              syntax(1, "unknown element <Image\xE2\x80\x8Bid=a>"));
}

TEST(Manifest, UnterminatedConstructsAndComments) {
    // The two dashes that open the comment may also serve to close it, so this is a complete,
    // empty comment.
    EXPECT_EQ(parse_ok("<!-->"), Manifest{});
    // Neither a lone ">" nor "-- >" ends a comment; it takes the unbroken "-->".
    EXPECT_EQ(parse_ok("<!-- > <Other> -- >\n-->"), Manifest{});
    // An unterminated comment or tag is reported at the line where it starts, here 2, not at the
    // end of the text.
    EXPECT_EQ(parse_err("\n<!-- open\n-- >"), syntax(2, "unterminated comment"));
    EXPECT_EQ(parse_err("<!--"), syntax(1, "unterminated comment"));
    EXPECT_EQ(parse_err("a\nb\n<"), syntax(3, "unterminated tag"));
    EXPECT_EQ(parse_err("<Resources id=a"), syntax(1, "unterminated tag"));
    // The whole text is cut into tags first.
    EXPECT_EQ(parse_err("<Resources id=a>\n<Other>\n\n\n\n\n\n\n<Image id=x"),
              syntax(9, "unterminated tag"));
    EXPECT_EQ(parse_err("<Image>\n<!--"), syntax(2, "unterminated comment"));
}

TEST(Manifest, LinesCountLineFeedsOnly) {
    EXPECT_EQ(parse_err("<Resources id=a>\r\n\r\n<Other>").line(), 3u);
    EXPECT_EQ(parse_err("<Resources id=a>\r\r<Other>").line(), 1u);
    // The line of the "<", not of the attribute.
    EXPECT_EQ(parse_err("<Resources id=a>\n<Image id=x\n\n cols=q path=p>").line(), 2u);
    // Line feeds inside comments and tags count.
    EXPECT_EQ(parse_err("<!--\n\n--><Resources\nid=a>\n<Other>").line(), 5u);
}

TEST(Manifest, ReadsLargeTextsInLinearTime) {
    // 200,000 lines of entries, the last one faulty: a scan that counted
    // lines from the start for every tag would not finish in time.
    std::string text = "<Resources id=g>\n";
    for (int i = 0; i < 200000; ++i) text += "<Font id=f path=p />\n";
    text += "<Font id=f>";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(parse_err(text), missing(200002, "Font", "path"));
    // Many "<" without ">" and a huge tag.
    EXPECT_EQ(parse_err(std::string(300000, '<')), syntax(1, "unterminated tag"));
    // The long run of spaces must be skipped in one pass, and the unknown attribute x after it is
    // ignored.
    Manifest m = parse_ok("<Resources id=g><Font id=a path=b" + std::string(300000, ' ') + "x=1 >");
    EXPECT_EQ(m.groups.at(0).entries.size(), 1u);
    // One generous limit covers the three parses together, so that a slow machine passes while
    // quadratic work would not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Manifest, IdsAndPathsOfAllEntriesTogetherAreBounded) {
    const size_t limit = vexo::kManifestTextLimit;
    const size_t mib = size_t{1} << 20;
    const auto start = std::chrono::steady_clock::now();

    // A 1 MiB default folder before 50,000 short entries would ask for some
    // 50 GB: the entry that takes the total past the limit fails, at once.
    {
        std::string text = "<Resources id=g>\n<SetDefaults idprefix=IMAGE_ path='" +
                           std::string(mib, 'a') + "'>\n";
        for (int i = 0; i < 50000; ++i) text += "<Image id=x path=p>\n";
        const size_t per_entry = (mib + 2) + 7;  // "a...a/p" and "IMAGE_x"
        const uint64_t failing = limit / per_entry;  // 0-based, on line 3 + failing
        EXPECT_EQ(parse_err(text), syntax(3 + failing, "ids and paths too long"));
    }

    // Up to the limit everything reads; the limit spans groups and counts
    // the prefix, the folder and both mask paths.
    struct Case {
        const char* entry;
        const char* prefix;
        size_t per_entry;  // with a folder of 1 MiB less the prefix and the "/"
    };
    // Prefix, folder and "/" make exactly 1 MiB, and the entry's own characters come on top: "ab"
    // adds 2, "x" and "yy" add 3. An empty path still costs the folder and its slash, so an Image
    // with both masks present costs it three times.
    for (const Case& c : {Case{"<Image id='' path=''>", "", mib},
                          Case{"<Sound id=ab path=''>", "IM", mib + 2},
                          Case{"<Font id=x path=yy>", "ID", mib + 3},
                          Case{"<Image id='' path='' alphaimage='' alphagrid=''>", "", 3 * mib}}) {
        SCOPED_TRACE(c.entry);
        const std::string defaults = "<SetDefaults idprefix='" + std::string(c.prefix) + "' path='" +
                                     std::string(mib - std::string_view(c.prefix).size() - 1, 'a') +
                                     "'>\n";
        const size_t fitting = limit / c.per_entry;
        std::string text = "<Resources id=a>\n" + defaults;
        for (size_t i = 0; i < fitting / 2; ++i) text += std::string(c.entry) + "\n";
        // The defaults are written again because a new group clears them; without this the second
        // half would cost almost nothing and the limit would not be reached.
        text += "<Resources id=b>\n" + defaults;
        for (size_t i = fitting / 2; i < fitting; ++i) text += std::string(c.entry) + "\n";
        Manifest m = parse_ok(text);
        ASSERT_EQ(m.groups.size(), 2u);
        EXPECT_EQ(m.groups[0].entries.size() + m.groups[1].entries.size(), fitting);
        text += std::string(c.entry) + "\n";
        EXPECT_EQ(parse_err(text), syntax(5 + fitting, "ids and paths too long"));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(Manifest, FindResourceTakesTheFirstExactId) {
    Manifest m = parse_ok(
        "<Resources id=a><Image id=X path=one><Sound id=S path=s></Resources>"
        "<Resources id=b><Image id=X path=two><Font id=x path=lower>");
    const auto* x = vexo::find_resource(m, "X");
    ASSERT_NE(x, nullptr);
    // Both groups hold an X, and the one in the earlier group is found. Ids are compared with
    // their letter case, so "x" finds the Font further on and "s" finds nothing.
    EXPECT_EQ(x->path(), "one");
    EXPECT_EQ(vexo::find_resource(m, "x")->path(), "lower");
    const auto* s = vexo::find_resource(m, "S");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(std::holds_alternative<ManifestResource::Sound>(s->value));
    EXPECT_EQ(vexo::find_resource(m, "s"), nullptr);
    EXPECT_EQ(vexo::find_resource(m, ""), nullptr);
    EXPECT_EQ(vexo::find_resource(Manifest{}, "X"), nullptr);
}

TEST(Manifest, DebugTextOfEachVariant) {
    struct Case {
        ManifestError error;
        const char* text;
    };
    const Case cases[] = {
        {missing(7, "Image", "path"), R"(MissingAttr { line: 7, tag: "Image", attr: "path" })"},
        {syntax(1, "unterminated tag"), R"(Syntax { line: 1, msg: "unterminated tag" })"},
        {syntax(18446744073709551615u, "unknown element <a\"b\\c>"),
         R"(Syntax { line: 18446744073709551615, msg: "unknown element <a\"b\\c>" })"},
        {ManifestError{ManifestError::OutsideGroup{3, "Font"}},
         R"(OutsideGroup { line: 3, tag: "Font" })"},
        {bad(2, "cols", std::string("\t\r\n\0|", 5)),
         R"(BadValue { line: 2, attr: "cols", value: "\t\r\n\0|" })"},
        // Other control characters are escaped; the rest is printable.
        {bad(2, "cols", "\x01\x1F\x7F\xC2\x85\xC2\xA0\xC3\xA9\xE3\x80\x80\xF0\x9F\x90\x9F'"),
         "BadValue { line: 2, attr: \"cols\", value: \"\\u{1}\\u{1f}\\u{7f}\\u{85}\xC2\xA0\xC3\xA9"
         "\xE3\x80\x80\xF0\x9F\x90\x9F'\" }"},
        // Bytes that are not UTF-8, and U+FFFD itself.
        {bad(2, "cols", "a\xFF\xE2\x80z\xEF\xBF\xBD"),
         R"(BadValue { line: 2, attr: "cols", value: "a\u{fffd}\u{fffd}z\u{fffd}" })"},
    };
    for (const Case& c : cases) EXPECT_EQ(vexo::manifest_error_debug(c.error), c.text);
    EXPECT_EQ(vexo::manifest_error_debug(parse_err("<Resources id=g>\n<Image\nid=x>")),
              R"(MissingAttr { line: 2, tag: "Image", attr: "path" })");
}

TEST(Manifest, ReadsWhatTheTestDataWriterWrites) {
    using gendata::font_entry;
    using gendata::image_entry;
    using gendata::sound_entry;
    // The braces give each group's id, folder, id prefix and entries. The backslash in the folder
    // and the quotes inside the sound's path have to survive writing and reading, and the second
    // group must not take over the first one's defaults.
    const std::string text = gendata::manifest_text({
        {"Init",
         "images\\big",
         "IMAGE_",
         {image_entry("FISH", "fish", {{"cols", "10"}, {"anim", "loop"}, {"framemap", "0,2"}}),
          sound_entry("S", "say \"hi\"", {{"volume", "0.25"}})}},
        {"Plain", "", "", {font_entry("F", "data/f")}},
    });
    Manifest m = parse_ok(text);
    ManifestResource::Image fish;
    fish.id = "IMAGE_FISH";
    fish.path = "images/big/fish";
    fish.cols = 10;
    fish.anim_params.anim = AnimType::loop;
    fish.anim_params.framemap = {0, 2};
    const Manifest expected{{
        {"Init",
         {ManifestResource{fish},
          ManifestResource{ManifestResource::Sound{"IMAGE_S", "images/big/say \"hi\"", 0.25, {}}}}},
        {"Plain", {ManifestResource{ManifestResource::Font{"F", "data/f"}}}},
    }};
    // The whole value is compared, so the order of the entries and the fields left at their
    // defaults, such as rows and the absent alias, are checked as well.
    EXPECT_EQ(m, expected);
}

}  // namespace
