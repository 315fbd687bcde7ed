#pragma once
// Writers of resource manifests ("properties/resources.xml"): a group list
// of Image, Sound and Font entries with their attributes, as text.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace gendata {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// One Image, Sound or Font element; its attributes are written in order.
struct ManifestEntry {
    std::string element;
    Attributes attributes;
};

ManifestEntry image_entry(std::string id, std::string path, Attributes more = {});
ManifestEntry sound_entry(std::string id, std::string path, Attributes more = {});
ManifestEntry font_entry(std::string id, std::string path);

struct ManifestGroupRecipe {
    std::string id;
    // Written as a SetDefaults tag when either is not empty.
    std::string default_path;
    std::string id_prefix;
    std::vector<ManifestEntry> entries;
};

// The manifest text: a declaration, the ResourceManifest element and each
// group opened, its entries one per line, closed. A value is written in
// double quotes, or in single quotes when it holds a double quote; a value
// that holds both, or a ">", cannot be written and throws.
std::string manifest_text(const std::vector<ManifestGroupRecipe>& groups);

// A seed corpus for the manifest reader: a manifest of the game's shape and
// small texts around the reader's corners.
void write_manifest_corpus(const std::filesystem::path& dir);

}  // namespace gendata
