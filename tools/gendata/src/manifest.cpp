/*
 * Turns group recipes into the text of a resource manifest and writes a small corpus of such
 * files. The entry builders put id and path in front of the extra attributes, and the text builder
 * then prints groups, entries and attributes in the order given. The corpus has one well-formed
 * manifest made this way and a series of hand-written odd or broken snippets, which bypass the
 * builder because it could not produce them.
 */
#include "gendata/manifest.hpp"

#include <stdexcept>

#include "gendata/io.hpp"

namespace gendata {

namespace {

// Nothing is escaped, so the quote is chosen to suit the value: say "hi" is put in single quotes,
// while a value with both kinds of quote, or with '>', throws. The checks come before the first
// append, so a refused value leaves out as it was.
void append_attribute(std::string& out, const std::string& name, const std::string& value) {
    if (value.find('>') != std::string::npos) {
        throw std::runtime_error("manifest value cannot hold '>': " + value);
    }
    char quote = '"';
    if (value.find('"') != std::string::npos) {
        if (value.find('\'') != std::string::npos) {
            throw std::runtime_error("manifest value cannot hold both quotes: " + value);
        }
        quote = '\'';
    }
    out += ' ';
    out += name;
    out += '=';
    out += quote;
    out += value;
    out += quote;
}

// The extra attributes are appended without a look for duplicates: an id or path among them would
// be printed a second time.
ManifestEntry entry(const char* element, std::string id, std::string path, Attributes more) {
    ManifestEntry e{element, {{"id", std::move(id)}, {"path", std::move(path)}}};
    for (auto& a : more) e.attributes.push_back(std::move(a));
    return e;
}

}  // namespace

ManifestEntry image_entry(std::string id, std::string path, Attributes more) {
    return entry("Image", std::move(id), std::move(path), std::move(more));
}

ManifestEntry sound_entry(std::string id, std::string path, Attributes more) {
    return entry("Sound", std::move(id), std::move(path), std::move(more));
}

ManifestEntry font_entry(std::string id, std::string path) {
    return entry("Font", std::move(id), std::move(path), {});
}

std::string manifest_text(const std::vector<ManifestGroupRecipe>& groups) {
    std::string out = "<?xml version=\"1.0\"?>\n<ResourceManifest>\n";
    for (const ManifestGroupRecipe& g : groups) {
        out += "  <Resources";
        append_attribute(out, "id", g.id);
        out += ">\n";
        // One non-empty default is enough to print the element, and then both attributes appear,
        // the other one possibly with an empty value.
        if (!g.default_path.empty() || !g.id_prefix.empty()) {
            out += "    <SetDefaults";
            append_attribute(out, "path", g.default_path);
            append_attribute(out, "idprefix", g.id_prefix);
            out += "/>\n";
        }
        for (const ManifestEntry& e : g.entries) {
            out += "    <" + e.element;
            for (const auto& [name, value] : e.attributes) append_attribute(out, name, value);
            out += "/>\n";
        }
        out += "  </Resources>\n";
    }
    out += "</ResourceManifest>\n";
    return out;
}

void write_manifest_corpus(const std::filesystem::path& dir) {
    const std::vector<ManifestGroupRecipe> game = {
        {"Init",
         "images",
         "IMAGE_",
         {image_entry("LOADER_BAR", "loaderbar"),
          image_entry("FISH", "smallswim",
                      {{"cols", "10"}, {"rows", "5"}, {"alphaimage", "smallswim_"}}),
          image_entry("WAVE", "wavecenter",
                      {{"anim", "pingpong"},
                       {"framedelay", "3"},
                       {"perframedelay", "2, 4, 6"},
                       {"framemap", "0,1,2,1"},
                       {"ddsurface", "true"}})}},
        {"Game",
         "sounds",
         "SOUND_",
         {sound_entry("DROPFOOD", "dropfood", {{"volume", "0.75"}}),
          sound_entry("HATCH", "hatch", {{"alias", "EGG"}, {"volume", "-1e-3"}}),
          font_entry("FONT", "data/font")}},
        {"Fonts", "data", "FONT_", {font_entry("CONTINUUM", "ContinuumBold12")}},
    };
    // The text is complete before the file is opened, so a value refused by append_attribute
    // leaves no half-written game.xml.
    write_text(dir / "game.xml", manifest_text(game));

    // The position in this list becomes the number in the file name, from corner0.xml to
    // corner12.xml. Adding a snippet anywhere but at the end renames those after it.
    const std::string_view corners[] = {
        "",
        "<!-->",
        "<!-- open",
        "<",
        "<>",
        "< Resources id=a>",
        "<Resources id=a/><Image id=x path=y cols=' 4 ' rows=-3 anim=Loop>",
        "<Resources ID=a id=b>\r\n<Image id=\"x>y\" path=z>\r\n</Resources>",
        "<Image id=a>\n<Other>",
        "<Resources id=g><Sound id=s path=p volume=\"1e999\" alias>",
        "<Resources id=g><Image id=i path=p perframedelay=\"1,,2\">",
        "<Resources id=g><SetDefaults path='a\\b' idprefix=P_><Font id=f path=c =x>",
        "<Resources\xC2\xA0id=g>\xE3\x80\x80<Image\vid=a path=b>",
    };
    write_numbered_texts(dir, "corner", ".xml", corners);
}

}  // namespace gendata
