#pragma once
// The packer's text inputs: the picture and sound lists, the palette and the
// scene layout files. Every reader throws PackerError with file and line.
#include <array>
#include <map>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct PackerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Longest name a directory entry or cast record holds (24 bytes with the NUL).
constexpr size_t kMaxEntryName = 23;
// Sprite names are at most 24 characters (28-byte field).
constexpr size_t kMaxSpriteName = 24;

struct ListedPicture {
    std::string entryName;  // as listed, prefixes included: "%Bird1.bmp"
    std::string baseName;   // without prefixes and extension: "Bird1"
    bool mirrorX = false;   // '%'
    bool mirrorY = false;   // '$'
};

struct LayoutRecord {
    std::string scene;
    std::string sprite;
    int32_t x = 0;
    int32_t y = 0;
    int visible = 1;
    int mask = 0;
    std::vector<std::string> pictures;  // base names the sprite shows, as written
    std::string where;                  // "file:line" for messages
};

using Rgb = std::array<uint8_t, 3>;

std::vector<ListedPicture> ReadPictureList(const std::string& path);
std::vector<std::string> ReadSoundList(const std::string& path);
// 256 colours; checks the entries the engine relies on.
std::vector<Rgb> ReadPalette(const std::string& path);
// Records of one scene; a missing file gives none (the caller reports it).
std::vector<LayoutRecord> ReadLayout(const std::string& path, const std::string& scene);

bool SameNameIgnoringCase(const std::string& a, const std::string& b);

// Mask mode of every listed picture, from the layout records that name it:
// first the pictures a record lists, then, for pictures no record lists, a
// record whose sprite has the picture's name. Two modes for one picture are
// an error: the scene that starts later would re-mask it.
class PictureModes {
public:
    explicit PictureModes(const std::vector<ListedPicture>& pictures);
    void Apply(const std::vector<LayoutRecord>& records);
    // Pictures no record names are cropped like masked ones (mode 2): for a
    // picture without transparent pixels that keeps it whole anyway.
    int Mode(size_t i) const { return Modes[i] < 0 ? 2 : Modes[i]; }
    bool Named(size_t i) const { return Modes[i] >= 0; }

private:
    size_t Find(std::string name, const std::string& where) const;
    void Set(size_t i, const LayoutRecord& r);

    std::map<std::string, size_t> Index;
    std::vector<int> Modes;
    std::vector<std::string> Sources;
};
