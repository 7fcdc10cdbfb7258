/*
 * Reads the packer's text inputs and checks them, throwing PackerError with a "file:line" prefix
 * made by Where. ReadLines removes comments and blank lines but keeps each line's number, and
 * every list reader is built on it. ReadLayout turns scene lines into LayoutRecords. PictureModes
 * keys the picture list by lower-cased base name and fills in each picture's mask mode from those
 * records in two passes. Its Mode and Named queries are valid only after Apply.
 */
#include "PackerInputs.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// A string of only whitespace gives an empty string.
std::string Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Lines without '#' comments and surrounding blanks, with their numbers;
// a '#' inside double quotes belongs to the text.
std::vector<std::pair<int, std::string>> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw PackerError("cannot read " + path);
    std::vector<std::pair<int, std::string>> lines;
    std::string line;
    int number = 0;
    // Numbers count every physical line, blank and comment lines included, so messages point at
    // the real line.
    while (std::getline(in, line)) {
        ++number;
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            // Each quote toggles the state, so after an unmatched quote no later '#' starts a
            // comment.
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted) {
                line.resize(i);
                break;
            }
        }
        line = Trim(line);
        if (!line.empty()) lines.emplace_back(number, line);
    }
    return lines;
}

std::string Where(const std::string& path, int line) { return path + ":" + std::to_string(line); }

// Reads a double-quoted word at `pos`, leaving `pos` after it.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out)
{
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos >= line.size() || line[pos] != '"') return false;
    const size_t end = line.find('"', pos + 1);
    if (end == std::string::npos) return false;
    out = line.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    return true;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<ListedPicture> ReadPictureList(const std::string& path)
{
    std::vector<ListedPicture> pictures;
    for (const auto& [number, line] : ReadLines(path)) {
        ListedPicture p;
        p.entryName = line;
        size_t i = 0;
        // Any number of '%' and '$' prefixes in any order: "$%Bird.bmp" sets both flags.
        while (i < line.size() && (line[i] == '%' || line[i] == '$')) {
            if (line[i] == '%') p.mirrorX = true;
            if (line[i] == '$') p.mirrorY = true;
            ++i;
        }
        std::string plain = line.substr(i);
        // At least one character before ".bmp", compared without case, so ".bmp" alone is rejected
        // and "Bird.BMP" is accepted.
        if (plain.size() < 5 || !SameNameIgnoringCase(plain.substr(plain.size() - 4), ".bmp")) {
            throw PackerError(Where(path, number) + ": picture name must end in .bmp: " + line);
        }
        // The length checked is the whole line, prefixes included, because entryName is what goes
        // into the 24-byte directory field.
        if (line.size() > kMaxEntryName) {
            throw PackerError(Where(path, number) + ": name longer than 23 characters: " + line);
        }
        p.baseName = plain.substr(0, plain.size() - 4);
        pictures.push_back(p);
    }
    return pictures;
}

std::vector<std::string> ReadSoundList(const std::string& path)
{
    std::vector<std::string> sounds;
    for (const auto& [number, line] : ReadLines(path)) {
        // The 4 counts the ".wav" that Run appends, so a sound name may have at most 19
        // characters.
        if (line.size() + 4 > kMaxEntryName) {
            throw PackerError(Where(path, number) + ": name longer than 23 characters: " + line + ".wav");
        }
        sounds.push_back(line);
    }
    return sounds;
}

std::vector<Rgb> ReadPalette(const std::string& path)
{
    std::vector<Rgb> colours;
    for (const auto& [number, line] : ReadLines(path)) {
        std::istringstream fields(line);
        int r = -1;
        int g = -1;
        int b = -1;
        std::string extra;
        // A non-number, fewer than three values or any fourth token fails; the -1 defaults catch
        // nothing because a failed read already fails the test.
        if (!(fields >> r >> g >> b) || (fields >> extra) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 ||
            b > 255) {
            throw PackerError(Where(path, number) + ": expected three numbers 0..255");
        }
        colours.push_back(Rgb{uint8_t(r), uint8_t(g), uint8_t(b)});
    }
    // The count is checked before the fixed-index tests below, which index colours[0] and
    // colours[255].
    if (colours.size() != 256) throw PackerError(path + ": the palette needs exactly 256 colours");
    auto has = [&](Rgb c) {
        for (const Rgb& x : colours) {
            if (x == c) return true;
        }
        return false;
    };
    if (colours[0] != Rgb{0, 0, 0}) throw PackerError(path + ": index 0 must be black");
    if (colours[255] != Rgb{255, 255, 255}) throw PackerError(path + ": index 255 must be white");
    // Index 255 is kTransparentIndex, so white anywhere else would be an opaque colour
    // indistinguishable from see-through.
    for (size_t i = 0; i < 255; ++i) {
        if (colours[i] == Rgb{255, 255, 255}) {
            throw PackerError(path + ": white may only stand at index 255 (it means transparent)");
        }
    }
    if (!has(Rgb{255, 255, 0}) || !has(Rgb{240, 240, 240})) {
        throw PackerError(path + ": the palette must hold yellow (255,255,0) and light grey (240,240,240)");
    }
    return colours;
}

std::vector<LayoutRecord> ReadLayout(const std::string& path, const std::string& scene)
{
    std::vector<LayoutRecord> records;
    std::ifstream probe(path);
    // A file that cannot be opened is not an error here; Run prints the missing path itself.
    if (!probe) return records;
    for (const auto& [number, line] : ReadLines(path)) {
        LayoutRecord r;
        r.scene = scene;
        r.where = Where(path, number);
        size_t pos = 0;
        if (!ReadQuoted(line, pos, r.sprite) || r.sprite.empty()) {
            throw PackerError(r.where + ": expected \"Sprite Name\" x y visible mask [\"Picture\" ...]");
        }
        if (r.sprite.size() > kMaxSpriteName) {
            throw PackerError(r.where + ": sprite name longer than 24 characters: " + r.sprite);
        }
        std::istringstream numbers(line.substr(pos));
        // Read as long long so that values beyond int32 are caught by the range test instead of
        // failing the stream read.
        long long x = 0;
        long long y = 0;
        if (!(numbers >> x >> y >> r.visible >> r.mask)) {
            throw PackerError(r.where + ": expected x y visible mask after the sprite name");
        }
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
            throw PackerError(r.where + ": position out of range");
        }
        r.x = static_cast<int32_t>(x);
        r.y = static_cast<int32_t>(y);
        if (r.visible != 0 && r.visible != 1) throw PackerError(r.where + ": visible must be 0 or 1");
        if (r.mask < 0 || r.mask > 2) {
            throw PackerError(r.where + ": unknown mask mode " + std::to_string(r.mask) +
                              " (0 none, 1 matte, 2 transparent)");
        }
        std::string rest;
        // Takes whatever follows the mask on the line, which holds zero or more quoted picture
        // names.
        std::getline(numbers, rest);
        size_t p = 0;
        std::string picture;
        while (ReadQuoted(rest, p, picture)) r.pictures.push_back(picture);
        // ReadQuoted stops at the first unquoted text and leaves `p` there, so any leftover
        // non-blank text, or an unterminated quote, is an error.
        if (!Trim(rest.substr(std::min(p, rest.size()))).empty()) {
            throw PackerError(r.where + ": picture names after the mask mode must be in double quotes");
        }
        records.push_back(r);
    }
    return records;
}
// Modes start at -1, meaning no record has named the picture yet. Base names differing only in
// case share a key, and the later picture's index wins.
PictureModes::PictureModes(const std::vector<ListedPicture>& pictures)
    : Modes(pictures.size(), -1), Sources(pictures.size())
{
    for (size_t i = 0; i < pictures.size(); ++i) Index[Lower(pictures[i].baseName)] = i;
}

// Pass one uses the pictures each record lists and throws for a name that matches no picture. Pass
// two matches sprite names to base names, only for pictures no record listed, and silently skips
// sprites that match nothing.
void PictureModes::Apply(const std::vector<LayoutRecord>& records)
{
    std::vector<bool> listed(Modes.size(), false);
    for (const LayoutRecord& r : records) {
        for (const std::string& name : r.pictures) {
            const size_t i = Find(name, r.where);
            listed[i] = true;
            Set(i, r);
        }
    }
    for (const LayoutRecord& r : records) {
        auto it = Index.find(Lower(r.sprite));
        if (it != Index.end() && !listed[it->second]) Set(it->second, r);
    }
}

size_t PictureModes::Find(std::string name, const std::string& where) const
{
    while (!name.empty() && (name[0] == '%' || name[0] == '$')) name.erase(0, 1);
    if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".bmp") name.resize(name.size() - 4);
    auto it = Index.find(Lower(name));
    // A mirrored cast's name (...RX, ...RY, ...RXY) stands for its picture.
    for (const std::string suffix : {"rxy", "rx", "ry"}) {
        if (it == Index.end() && name.size() > suffix.size() && Lower(name).ends_with(suffix)) {
            it = Index.find(Lower(name.substr(0, name.size() - suffix.size())));
        }
    }
    if (it == Index.end()) throw PackerError(where + ": no picture \"" + name + "\" in the picture list");
    return it->second;
}

// The same mode repeated is accepted; a different one throws with both records' locations.
void PictureModes::Set(size_t i, const LayoutRecord& r)
{
    if (Modes[i] >= 0 && Modes[i] != r.mask) {
        throw PackerError(r.where + ": sprite \"" + r.sprite + "\" gives a picture mask mode " +
                          std::to_string(r.mask) + " but " + Sources[i] + " gave it " + std::to_string(Modes[i]) +
                          "; a shared picture needs one mode");
    }
    // Only the first record's location is kept, so the error always names the record that set the
    // mode.
    if (Modes[i] < 0) Sources[i] = r.where;
    Modes[i] = r.mask;
}
