/*
 * Writes two sets of numbered sample files: Steam library lists in VDF form, and text files that
 * give the path of a game folder. Each set starts with an ordinary file and goes on to odd
 * spacing, quoting and line ends. The bytes are written just as the literals hold them.
 */
#include "gendata/setup_corpus.hpp"

#include <string_view>

#include "gendata/io.hpp"

namespace gendata {

void write_vdf_corpus(const std::filesystem::path& dir) {
    // Backslashes are escaped twice, once for C++ and once for VDF: four here are two in the file
    // and stand for one in the path.
    const std::string_view samples[] = {
        "\"libraryfolders\"\n"
        "{\n"
        "\t\"0\"\n"
        "\t{\n"
        "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
        "\t\t\"label\"\t\t\"\"\n"
        "\t\t\"contentid\"\t\t\"1234567890\"\n"
        "\t\t\"apps\"\n"
        "\t\t{\n"
        "\t\t\t\"228980\"\t\t\"123456\"\n"
        "\t\t}\n"
        "\t}\n"
        "\t\"1\"\n"
        "\t{\n"
        "\t\t\"path\"\t\t\"E:\\\\SteamLibrary\"\n"
        "\t}\n"
        "}\n",
        "\"LibraryFolders\"\r\n{\r\n\t\"TimeNextStatsReport\"\t\t\"1234\"\r\n"
        "\t\"1\"\t\t\"D:\\\\Games\\\\Steam\"\r\n}\r\n",
        "\"path\" \"/home/user/.steam/steam\"\n\"Path\" \"/x\"\n\"path\"\n",
        "\"path\"\t\"a\\\\\\\\\\\\b\\c\" \"extra\" \"\xC3\xA9\"",
    };
    write_numbered_texts(dir, "vdf_", ".vdf", samples);
}

void write_data_path_corpus(const std::filesystem::path& dir) {
    // These paths are plain text, so two backslashes here are one in the file. The later samples
    // add a byte order mark, CRLF line ends, and Unicode spaces and a line separator as UTF-8
    // bytes.
    const std::string_view samples[] = {
        "# DuzeVuvivovu: where is your Finwhirl Marvo?\n"
        "# Put the path of the game folder (the one with \"images\", \"sounds\" and\n"
        "# \"properties\" in it) on a line below, for example:\n"
        "#   C:\\Program Files (x86)\\Steam\\steamapps\\common\\Finwhirl Marvo\n"
        "# Or leave this file alone and copy the game's files into the \"gameData\"\n"
        "# folder next to the program. Lines starting with # are ignored.\n"
        "C:\\Games\\Finwhirl Marvo\n",
        "\xEF\xBB\xBF  \"D:\\Finwhirl Marvo\"  \r\n# after\r\n",
        "\n\t\xE3\x80\x80 # comment\n\xC2\xA0/opt/fm\xE2\x80\xA8\n",
        "\"\"\"\"\n",
    };
    write_numbered_texts(dir, "data_path_", ".txt", samples);
}

}  // namespace gendata
