#pragma once
// A minimal PNG writer: 8-bit RGB, no interlace, deflated with zlib.
#include <cstdint>
#include <string>
#include <vector>

// `pixels` holds width x height values 0x00RRGGBB, row by row from the top.
// False (with errno-style reason in `error`) when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
              std::string& error);
