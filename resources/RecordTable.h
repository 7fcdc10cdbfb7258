#pragma once
// Reading helpers shared by the three embedded data formats: bounded name
// comparison and the header-plus-records layout of the parameter files.
#include <cstddef>
#include <cstdint>

// Little-endian 32-bit value at p (no alignment needed).
uint32_t ReadU32(const uint8_t* p);

// ASCII case-insensitive equality of a name field of `fieldSize` bytes (which
// need not hold a NUL) and a NUL-terminated name.
bool SameFieldName(const char* field, size_t fieldSize, const char* name);

// A resource laid out as: signature, u32 record count, u32 records offset,
// then `count` records of `recordSize` bytes at the offset.
struct RecordResource {
    const char* type;
    size_t signatureSize;    // bytes of the signature field
    const char* signature;   // expected text
    size_t compareLength;    // characters compared, stopping at the NUL
    size_t recordSize;
    size_t recordAlignment;  // records are read in place
};

// Maps the resource; copies the header into `signature`, `count` and `offset`
// and points `records` at the first record. False when the resource is
// missing, the signature differs or the records do not fit inside it.
bool MapRecordResource(const RecordResource& format, const char* name, char* signature, uint32_t* count,
                       uint32_t* offset, const uint8_t** base, const uint8_t** records);

// Index of the last record whose leading name field (`nameSize` bytes) equals
// `name` ignoring ASCII case, or -1.
int64_t FindLastRecord(const uint8_t* records, uint32_t count, size_t recordSize, size_t nameSize, const char* name);
