#pragma once
// Named binary resources linked into the executable (see cmake/EmbedResources.cmake).
#include <cstddef>
#include <cstdint>

struct EmbeddedResource {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct EmbeddedEntry {
    const char* type;
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};

// Looks up a resource of the running executable by type and name (both ignoring
// ASCII case, as resource names always did). Returns false when there is none.
// Defined by the one resource library linked into the executable.
bool FindEmbeddedResource(const char* type, const char* name, EmbeddedResource* out);

// The search behind FindEmbeddedResource, over one generated table.
bool FindInResourceTable(const EmbeddedEntry* table, size_t count, const char* type, const char* name,
                         EmbeddedResource* out);
