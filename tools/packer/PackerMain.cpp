// lily_packer: turns the repository's pictures (SVG), sounds (WAV) and scene
// layouts into the three resources the game embeds: the packed file, the
// cast-parameter file and the sprite-parameter file. See assets/layout/README.md.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PackerFormats.h"
#include "PackerRender.h"
#include "PackerInputs.h"

namespace {

struct Options {
    std::string pictureList, pictureDir, palette, soundList, soundDir, layoutDir, scenes;
    std::string packOut, castsOut, parmsOut, bmpDir;
    bool standIns = false;
};

const char kUsage[] =
    "usage: lily_packer --pictures LIST --picture-dir DIR --palette FILE --sounds LIST --sound-dir DIR\n"
    "                   --layout-dir DIR --scenes A,B,... --pack OUT --casts OUT --parms OUT --bmp-dir DIR\n"
    "                   [--stand-ins]\n";

const char kIconUsage[] = "usage: lily_packer --window-icon SVG --sizes N,N,... --out FILE\n";

// A repeated flag keeps its last value. A valued flag at the end with nothing after it is reported
// as an unknown argument.
Options ParseArguments(int argc, char** argv)
{
    Options o;
    std::map<std::string, std::string*> valued{
        {"--pictures", &o.pictureList}, {"--picture-dir", &o.pictureDir}, {"--palette", &o.palette},
        {"--sounds", &o.soundList},     {"--sound-dir", &o.soundDir},     {"--layout-dir", &o.layoutDir},
        {"--scenes", &o.scenes},        {"--pack", &o.packOut},           {"--casts", &o.castsOut},
        {"--parms", &o.parmsOut},       {"--bmp-dir", &o.bmpDir}};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--stand-ins") {
            o.standIns = true;
        } else if (valued.count(arg) && i + 1 < argc) {
            *valued[arg] = argv[++i];
        } else {
            throw PackerError(std::string("unknown argument ") + arg + "\n" + kUsage);
        }
    }
    for (const auto& [name, value] : valued) {
        // Checks every valued flag, so an explicitly empty value counts as missing too.
        if (value->empty()) throw PackerError("missing " + name + "\n" + kUsage);
    }
    return o;
}

// Transparent pixels that a matte keeps opaque: not joined to the border
// through other transparent pixels. They would show white.
int EnclosedTransparentPixels(const IndexedPicture& p)
{
    std::vector<uint8_t> reached(p.pixels.size(), 0);
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
        const size_t k = static_cast<size_t>(y) * p.width + x;
        // The reached mark is set before pushing, so each pixel is queued at most once even when
        // the border loops visit a pixel twice.
        if (reached[k] || p.pixels[k] != kTransparentIndex) return;
        reached[k] = 1;
        todo.emplace_back(x, y);
    };
    for (int x = 0; x < p.width; ++x) {
        visit(x, 0);
        visit(x, p.height - 1);
    }
    for (int y = 0; y < p.height; ++y) {
        visit(0, y);
        visit(p.width - 1, y);
    }
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y - 1);
        visit(x, y + 1);
    }
    int enclosed = 0;
    for (size_t k = 0; k < p.pixels.size(); ++k) enclosed += p.pixels[k] == kTransparentIndex && !reached[k];
    return enclosed;
}

// The tags match those PictureModes::Find strips: ("Bird1", true, true) gives "Bird1RXY.bmp".
std::string CastName(const std::string& base, bool mirrorX, bool mirrorY)
{
    std::string tag;
    if (mirrorX || mirrorY) tag = std::string("R") + (mirrorX ? "X" : "") + (mirrorY ? "Y" : "");
    return base + tag + ".bmp";
}

// Empty pieces are skipped, so "a,,b," gives "a" and "b".
std::vector<std::string> SplitScenes(const std::string& text)
{
    std::vector<std::string> scenes;
    std::stringstream in(text);
    std::string scene;
    while (std::getline(in, scene, ',')) {
        if (!scene.empty()) scenes.push_back(scene);
    }
    return scenes;
}

// Reads and checks every input, and applies the mask modes of all scenes at once so that a
// conflict between scenes is found, before rendering anything. The packed, cast and
// sprite-parameter files are written only after every picture and sound has been processed.
int Run(const Options& o)
{
    namespace fs = std::filesystem;
    const std::vector<Rgb> palette = ReadPalette(o.palette);
    const std::vector<ListedPicture> pictures = ReadPictureList(o.pictureList);
    const std::vector<std::string> sounds = ReadSoundList(o.soundList);
    std::vector<LayoutRecord> layout;
    // Records of all scenes are appended in scene order, which is the record order of the
    // sprite-parameter file.
    for (const std::string& scene : SplitScenes(o.scenes)) {
        const std::string path = o.layoutDir + "/" + scene + ".txt";
        if (!fs::exists(path)) std::printf("packer: no layout for scene %s yet (%s)\n", scene.c_str(), path.c_str());
        for (LayoutRecord& r : ReadLayout(path, scene)) layout.push_back(std::move(r));
    }
    PictureModes modes(pictures);
    modes.Apply(layout);

    fs::create_directories(o.bmpDir);
    Quantiser quantiser(palette);
    std::vector<PackItem> items;
    std::vector<CastRecord> casts;
    std::vector<std::string> standIns;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const ListedPicture& listed = pictures[i];
        const std::string svg = o.pictureDir + "/" + listed.baseName + ".svg";
        IndexedPicture picture;
        if (fs::exists(svg)) {
            picture = RenderSvg(svg, quantiser);
        } else if (o.standIns) {
            picture = MakeStandInPicture(quantiser);
            standIns.push_back(listed.baseName + ".svg");
        } else {
            throw PackerError("missing picture " + svg);
        }
        const int mode = modes.Mode(i);
        if (mode == 1) {
            // Only matte pictures are checked, because only a matte leaves enclosed white visible;
            // a nonzero count prints a warning and does not stop the run.
            if (const int enclosed = EnclosedTransparentPixels(picture)) {
                std::printf("packer: warning: %s: %d see-through pixels are enclosed; its matte shows them white\n",
                            svg.c_str(), enclosed);
            }
        }
        const std::vector<uint8_t> bmp = EncodeBmp(picture, palette);
        WriteWholeFile(o.bmpDir + "/" + listed.baseName + ".bmp", bmp);
        // Packed under the listed name with its prefixes, while the BMP on disk uses the bare base
        // name.
        items.push_back(PackItem{listed.entryName, bmp});

        const Box full{0, 0, picture.width, picture.height};
        // The crop is computed once from the unmirrored picture and then reflected for each
        // variant.
        const Box crop = OpaqueBounds(picture, mode);
        // The order in which the cast manager makes the variants.
        std::vector<std::pair<bool, bool>> variants{{false, false}};
        if (listed.mirrorX) variants.emplace_back(true, false);
        if (listed.mirrorY) variants.emplace_back(false, true);
        if (listed.mirrorX && listed.mirrorY) variants.emplace_back(true, true);
        for (auto [mx, my] : variants) {
            const std::string name = CastName(listed.baseName, mx, my);
            // Mirror tags lengthen the name: a 19-character base with "RXY.bmp" makes 26
            // characters and throws.
            if (name.size() > kMaxEntryName) {
                throw PackerError("cast name longer than 23 characters: " + name + " (from " + listed.entryName + ")");
            }
            casts.push_back(CastRecord{name, mode, full, MirrorBox(crop, picture.width, picture.height, mx, my)});
        }
    }
    std::vector<std::string> soundStandIns;
    for (const std::string& sound : sounds) {
        const std::string path = o.soundDir + "/" + sound + ".wav";
        if (fs::exists(path)) {
            // A sound file found on disk is packed byte for byte without checks.
            items.push_back(PackItem{sound + ".wav", ReadWholeFile(path)});
        } else if (o.standIns) {
            items.push_back(PackItem{sound + ".wav", MakeStandInWave()});
            soundStandIns.push_back(sound + ".wav");
        } else {
            throw PackerError("missing sound " + path);
        }
    }
    // Pictures come first in the packed file, then sounds, each in list order.
    WriteWholeFile(o.packOut, EncodePackedFile(items));
    WriteWholeFile(o.castsOut, EncodeCastFile(casts));
    WriteWholeFile(o.parmsOut, EncodeParmFile(layout));

    auto listStandIns = [](const char* what, const std::vector<std::string>& names) {
        if (names.empty()) return;
        std::printf("packer: STAND-IN %s (not made yet, packed as a marked placeholder):", what);
        for (const std::string& n : names) std::printf(" \"%s\"", n.c_str());
        std::printf("\n");
    };
    listStandIns("pictures", standIns);
    listStandIns("sounds", soundStandIns);
    size_t unnamed = 0;
    // Counts pictures that no layout record named, whose cropping used the default mode 2.
    for (size_t i = 0; i < pictures.size(); ++i) unnamed += !modes.Named(i);
    std::printf("packer: %zu pictures (%zu stand-ins, %zu without a layout record), %zu sounds (%zu stand-ins), "
                "%zu cast records, %zu sprite records\n",
                pictures.size(), standIns.size(), unnamed, sounds.size(), soundStandIns.size(), casts.size(),
                layout.size());
    return 0;
}

}  // namespace

// lily_packer --window-icon SVG --sizes N,N,... --out FILE: the window's
// icon list (RenderWindowIcon), as little-endian 32-bit numbers.
int WriteWindowIcon(int argc, char** argv)
{
    std::string svg, sizes, out;
    std::map<std::string, std::string*> valued{{"--window-icon", &svg}, {"--sizes", &sizes}, {"--out", &out}};
    for (int i = 1; i < argc; ++i) {
        if (!valued.count(argv[i]) || i + 1 >= argc)
            throw PackerError(std::string("unknown argument ") + argv[i] + "\n" + kIconUsage);
        *valued[argv[i]] = argv[i + 1];
        ++i;
    }
    if (svg.empty() || sizes.empty() || out.empty()) throw PackerError(std::string("missing argument\n") + kIconUsage);
    std::vector<int> list;
    std::stringstream stream(sizes);
    // atoi gives 0 for a piece that is not a number, and that 0 is passed on as a size.
    for (std::string size; std::getline(stream, size, ',');) list.push_back(std::atoi(size.c_str()));
    std::vector<uint32_t> icon = RenderWindowIcon(svg, list);
    std::vector<uint8_t> bytes;
    // Each 32-bit value is written as four bytes, low byte first.
    for (uint32_t value : icon)
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(value >> shift));
    FILE* file = std::fopen(out.c_str(), "wb");
    // A failed open, a short write and a failed close all throw the same error.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        throw PackerError("cannot write " + out);
    std::printf("packer: window icon %s at %s pixels, %zu bytes\n", svg.c_str(), sizes.c_str(), bytes.size());
    return 0;
}

int main(int argc, char** argv)
{
    try {
        // Only a first argument of "--window-icon" selects the icon mode; every other command line
        // goes to ParseArguments.
        if (argc > 1 && std::string(argv[1]) == "--window-icon") return WriteWindowIcon(argc, argv);
        return Run(ParseArguments(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "packer: error: %s\n", e.what());
        return 1;
    }
}
