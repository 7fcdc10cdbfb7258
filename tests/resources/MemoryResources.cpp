/*
 * An in-memory table stands in for the platform's embedded-resource lookup in these tests.
 * SetTestResource stores or replaces bytes under a (type, name) key, ClearTestResources empties
 * the table, and FindEmbeddedResource answers lookups by pointing into the stored vector. A
 * pointer handed out lasts only until that entry is replaced or the table is cleared.
 * InstallFixtureResources reads the packer's files from LILY_RESOURCE_FIXTURE_DIR into the three
 * resources the readers look up.
 */
#include "MemoryResources.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <strings.h>

#include "platform/Resources.h"

namespace {

struct Key {
    std::string type;
    std::string name;
    bool operator<(const Key& other) const
    {
        // The type is compared first, then the name, both ignoring case. "Casts" and "CASTS" are
        // therefore one key, and a second Set replaces the first.
        const int t = strcasecmp(type.c_str(), other.type.c_str());
        return t != 0 ? t < 0 : strcasecmp(name.c_str(), other.name.c_str()) < 0;
    }
};

std::map<Key, std::vector<uint8_t>>& Table()
{
    static std::map<Key, std::vector<uint8_t>> table;
    return table;
}

}  // namespace

void SetTestResource(const std::string& type, const std::string& name, std::vector<uint8_t> bytes)
{
    // An empty vector still makes a found resource, which differs from a missing one.
    Table()[Key{type, name}] = std::move(bytes);
}

void ClearTestResources() { Table().clear(); }

std::vector<uint8_t> ReadFixtureFile(const std::string& relativePath)
{
    const std::string path = std::string(LILY_RESOURCE_FIXTURE_DIR) + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture file " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void InstallFixtureResources()
{
    SetTestResource("ZUBPACKFILE", "PackedFile", ReadFixtureFile("PackedFile.bin"));
    SetTestResource("ZUBCASTFILE", "Casts", ReadFixtureFile("Casts.bin"));
    SetTestResource("ZUBPARMFILE", "Parms", ReadFixtureFile("Parms.bin"));
}

bool FindEmbeddedResource(const char* type, const char* name, EmbeddedResource* out)
{
    auto it = Table().find(Key{type, name});
    if (it == Table().end()) return false;
    // An empty vector may have no storage; point at something valid anyway.
    static const uint8_t kNothing = 0;
    // The size is still reported as zero, so readers see an empty resource rather than a failed
    // lookup.
    out->data = it->second.empty() ? &kNothing : it->second.data();
    out->size = it->second.size();
    return true;
}
