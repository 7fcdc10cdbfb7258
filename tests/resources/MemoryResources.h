#pragma once
// The resource table of the resource tests: each test installs the bytes it
// wants under a (type, name), so damaged copies of real data can be fed to
// the readers through the same lookup the game uses.
#include <cstdint>
#include <string>
#include <vector>

void SetTestResource(const std::string& type, const std::string& name, std::vector<uint8_t> bytes);
void ClearTestResources();

// A file the packer wrote for the fixtures (Casts.bin, bmp/Reg.bmp, ...).
std::vector<uint8_t> ReadFixtureFile(const std::string& relativePath);
// Installs the fixture's packed file, cast and sprite parameters as
// PackedFile, Casts and Parms.
void InstallFixtureResources();
