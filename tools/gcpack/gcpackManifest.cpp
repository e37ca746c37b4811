// Reading a package's contents from a manifest or a folder.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "common/bigEndianWriter.h"
#include "gcpack/gcpack.h"

namespace fs = std::filesystem;

namespace {

// Fills a GcpPackage from a manifest, a folder or a tree of package files. Each of the three
// readers finds its files and hands them to addFile, which loads the bytes and appends an entry
// only when the read succeeds. Only the manifest can change the package's settings; the folder
// readers touch nothing but the entries. Reading stops at the first failure with the reason in
// *error, and entries added before it stay in the package. Clashing names are not looked for here,
// as gcpBuild refuses them by CRC.
bool addFile(GcpPackage* package, const fs::path& path, std::string name, std::vector<uint32_t> tags,
             std::string* error)
{
    GcpEntry entry{std::move(name), std::move(tags), {}};
    if (!readWholeFile(path.string(), &entry.data, error)) {
        return false;
    }
    package->entries.push_back(std::move(entry));
    return true;
}

// Appends the tags in the order written. An empty item between commas fails in gcpParseTag, while
// a comma at the very end adds nothing, because getline yields no item after it.
bool parseTags(const std::string& text, std::vector<uint32_t>* tags)
{
    if (text == "-") {
        return true;
    }
    std::stringstream list(text);
    std::string code;
    while (std::getline(list, code, ',')) {
        uint32_t tag;
        if (!gcpParseTag(code, &tag)) {
            return false;
        }
        tags->push_back(tag);
    }
    return true;
}

}   // namespace

bool gcpReadManifest(const std::string& path, GcpPackage* package, std::string* error)
{
    std::vector<uint8_t> text;
    if (!readWholeFile(path, &text, error, TOOL_TEXT_LIMIT)) {
        return false;
    }
    std::istringstream in(std::string(text.begin(), text.end()));
    fs::path folder = fs::path(path).parent_path();
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // manifest.
    for (int number = 1; std::getline(in, line); number++) {
        // Without a '#', find returns npos and substr keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword)) {
            continue;
        }
        std::string where = path + ":" + std::to_string(number) + ": ";
        std::string tags, name, file, rest;
        if (keyword == "id" || keyword == "blocksize") {
            std::string value;
            words >> value;
            char* end = nullptr;
            const unsigned long long parsed = std::strtoull(value.c_str(), &end, 0);
            // strtoull accepts a minus sign and wraps the value round, so the sign is refused
            // separately. A value too large even for it comes back as its maximum and fails the
            // range test; "0x800" passes as 2048.
            if (value.empty() || *end || value[0] == '-' || parsed > UINT32_MAX) {
                *error = where + "a number from 0 to 4294967295 is wanted";
                return false;
            }
            const uint32_t number32 = static_cast<uint32_t>(parsed);
            if (keyword == "blocksize" && (number32 == 0 || number32 > GCP_MAX_BLOCK_SIZE)) {
                *error = where + "the block size must be 1 to " + std::to_string(GCP_MAX_BLOCK_SIZE);
                return false;
            }
            (keyword == "id" ? package->packageId : package->blockSize) = number32;
        } else if (keyword == "soundheaders") {
            package->soundHeaders = true;
        } else if (keyword == "nonames") {
            package->nameTable = false;
        } else if (keyword == "entry" && words >> tags >> std::quoted(name) >> file && !(words >> rest)) {
            std::vector<uint32_t> tagList;
            if (!parseTags(tags, &tagList)) {
                *error = where + "bad tag list '" + tags + "'";
                return false;
            }
            // The / operator drops the folder when the file's path is absolute, so such a path is
            // used as it stands.
            if (!addFile(package, folder / file, name, tagList, error)) {
                *error = where + *error;
                return false;
            }
        } else {
            *error = where + "cannot understand '" + line + "'";
            return false;
        }
    }
    return true;
}

namespace {

// The items of a folder in name order; false, with the reason, when it
// cannot be listed.
bool listFolder(const fs::path& folder, std::vector<fs::directory_entry>* items, std::string* error)
{
    std::error_code failure;
    // The error_code overloads report a failure instead of throwing. It ends the loop and is then
    // told apart from a normal end by the check below.
    for (fs::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
        items->push_back(*it);
    }
    if (failure) {
        *error = "cannot read the folder '" + folder.string() + "': " + failure.message();
        return false;
    }
    // Directory iteration has no set order; sorting makes the same folder give the same entry
    // order each time.
    std::sort(items->begin(), items->end());
    return true;
}

}   // namespace

bool gcpReadFolder(const std::string& folder, GcpPackage* package, std::string* error)
{
    std::vector<fs::directory_entry> items;
    if (!listFolder(folder, &items, error)) {
        return false;
    }
    std::error_code unknown;   // an item whose kind cannot be told is neither a file nor a folder
    for (const fs::directory_entry& item : items) {
        std::string name = item.path().filename().string();
        if (item.is_regular_file(unknown)) {
            if (!addFile(package, item.path(), gcpLowerCase(name), {}, error)) {
                return false;
            }
            continue;
        }
        uint32_t tag;
        // Folders whose names are not tags are skipped without an error: "STAB" is taken,
        // "textures" is too long for a code, and "10" gives the numeric tag 10.
        if (!item.is_directory(unknown) || !gcpParseTag(name, &tag)) {
            continue;
        }
        std::vector<fs::directory_entry> files;
        if (!listFolder(item.path(), &files, error)) {
            return false;
        }
        // Only one level is searched: a folder inside a type folder is not a regular file and is
        // passed over.
        for (const fs::directory_entry& typed : files) {
            if (typed.is_regular_file(unknown) &&
                !addFile(package, typed.path(), gcpLowerCase(typed.path().filename().string()), {tag}, error)) {
                return false;
            }
        }
    }
    return true;
}

// The cast matters because tolower is undefined for negative values, which a plain char above 127
// can have.
std::string gcpLowerCase(std::string name)
{
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool gcpReadMasterFolder(const std::string& folder, GcpPackage* package, std::string* error)
{
    std::error_code failure;
    std::vector<fs::path> packages;
    for (fs::recursive_directory_iterator item(folder, failure), end; !failure && item != end; item.increment(failure))
        if (item->is_regular_file(failure) && gcpLowerCase(item->path().extension().string()) == ".gcp")
            packages.push_back(item->path());
    if (failure) {
        *error = "cannot read the folder '" + folder + "': " + failure.message();
        return false;
    }
    // All paths are collected before any file is loaded, so the entry order depends on the paths
    // and not on how the tree was walked.
    std::sort(packages.begin(), packages.end());
    for (const fs::path& path : packages) {
        // The engine asks for "levels\us\forest.gcp": the path from the folder, folded.
        std::string name = gcpLowerCase(path.lexically_relative(folder).generic_string());
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!addFile(package, path, name, {}, error))
            return false;
    }
    return true;
}
