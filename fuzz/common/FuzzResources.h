#pragma once
// What every fuzz target shares: the resource lookup answers with the bytes
// of the current input, and fatal errors become exceptions, so a damaged
// input that ends in its fatal message counts as handled.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

struct FuzzFatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Installs the throwing fatal-error handler (once).
void PrepareFuzzing();
// The bytes FindEmbeddedResource returns for a (type) until the next call.
void SetFuzzResource(const char* type, const uint8_t* data, size_t size);
void ClearFuzzResources();
