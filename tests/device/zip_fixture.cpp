/*
 * Builds real ZIP files for tests from a described layout and reads folders back for comparison.
 * BuildZip has ToJson write the layout as a JSON spec, with Quote escaping its strings, then runs
 * a Python script on that spec. TreeOf stands apart and flattens a folder into a sorted map.
 */
#include "zip_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += std::string("\\u00") + hex[c >> 4] + hex[c & 0xF];
            continue;
        }
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string ToJson(const ZipLayout& layout) {
    std::string json = "{\"entries\": [";
    for (size_t i = 0; i < layout.entries.size(); ++i) {
        const ZipEntrySpec& e = layout.entries[i];
        json += i ? ", {" : "{";
        json += "\"name\": " + Quote(e.name) + ", \"data\": " + Quote(e.data);
        json += std::string(", \"method\": ") + (e.deflated ? "\"deflated\"" : "\"stored\"");
        json += ", \"system\": " + std::to_string(e.system) + ", \"attr\": " + std::to_string(e.attr);
        json += ", \"extra_hex\": " + Quote(e.extraHex);
        if (!e.centralExtraHex.empty())
            json += ", \"central_extra_hex\": " + Quote(e.centralExtraHex);
        json += "}";
    }
    json += "]";
    if (!layout.corruptFirstByteOf.empty())
        json += ", \"corrupt_first_byte_of\": " + Quote(layout.corruptFirstByteOf);
    if (layout.zip64)
        json += ", \"zip64\": true";
    // Zero is written as a length; only a negative value, such as the default -1, leaves the key
    // out.
    if (layout.truncateTo >= 0)
        json += ", \"truncate_to\": " + std::to_string(layout.truncateTo);
    return json + "}";
}

} // namespace

std::string BuildZip(const TempDir& dir, const std::string& name, const ZipLayout& layout) {
    const std::string specFile = dir.Write(name + ".json", ToJson(layout));
    const std::string archive = dir / name;
    const std::string command =
        std::string("python3 '") + FWTOOL_MAKE_ZIP_SCRIPT + "' '" + archive + "' '" + specFile + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("make_zip.py failed for " + name);
    // Reached only when the script exits with 0; after a failure the spec stays in the folder.
    fs::remove(specFile);
    return archive;
}

std::map<std::string, std::string> TreeOf(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).string();
        // Links are tested first because is_directory follows them and would take a link to a
        // folder for a folder.
        if (it->is_symlink())
            tree[rel] = "@" + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = ReadFileBytes(it->path().string());
    }
    return tree;
}
