/*
 * The byte-level helpers the embedded tables share: little-endian reads, bounded case-insensitive
 * name matching, mapping a header-plus-records resource with its bounds and alignment checked, and
 * a backward name search in which the last matching record wins.
 */
#include "resources/RecordTable.h"

#include <cstring>

#include "platform/Resources.h"

namespace {

// Only ASCII A-Z are folded; every other byte compares exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool SameFieldName(const char* field, size_t fieldSize, const char* name)
{
    for (size_t i = 0; i < fieldSize; ++i) {
        if (LowerAscii(field[i]) != LowerAscii(name[i])) return false;
        // A mismatch at name's NUL ends the loop before anything past it is read, so name may be
        // shorter than the field; a field "Ball" padded with NULs matches "BALL".
        if (field[i] == '\0') return true;
    }
    // A field with no NUL matches only a name of exactly fieldSize characters.
    return name[fieldSize] == '\0';
}

bool MapRecordResource(const RecordResource& format, const char* name, char* signature, uint32_t* count,
                       uint32_t* offset, const uint8_t** base, const uint8_t** records)
{
    EmbeddedResource resource;
    if (!FindEmbeddedResource(format.type, name, &resource)) return false;
    const size_t headerSize = format.signatureSize + 8;
    // The header is the signature field plus 8 bytes for count and offset; a 32-byte signature
    // field needs at least 40 bytes.
    if (resource.size < headerSize) return false;
    std::memcpy(signature, resource.data, format.signatureSize);
    *count = ReadU32(resource.data + format.signatureSize);
    *offset = ReadU32(resource.data + format.signatureSize + 4);
    // count and offset are already written out, even when this check or the ones below fail.
    if (std::strncmp(signature, format.signature, format.compareLength) != 0) return false;
    // The records are read in place, so they must lie wholly inside the
    // resource and sit on their natural alignment.
    const uint64_t end = uint64_t{*offset} + uint64_t{*count} * format.recordSize;
    // The end is summed in 64 bits so a large count cannot wrap past the size check.
    if (end > resource.size) return false;
    const uint8_t* first = resource.data + *offset;
    if (reinterpret_cast<uintptr_t>(first) % format.recordAlignment != 0) return false;
    *base = resource.data;
    *records = first;
    return true;
}

int64_t FindLastRecord(const uint8_t* records, uint32_t count, size_t recordSize, size_t nameSize, const char* name)
{
    // Scanning from the end makes the last of duplicate names win; a count of 0 starts at -1,
    // skips the loop and returns -1.
    for (int64_t i = int64_t{count} - 1; i >= 0; --i) {
        const char* field = reinterpret_cast<const char*>(records + static_cast<size_t>(i) * recordSize);
        if (SameFieldName(field, nameSize, name)) return i;
    }
    return -1;
}
