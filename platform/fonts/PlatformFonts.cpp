/*
 * Turns a family name, cell height and weight into a monochrome font whose 255 characters are all
 * rendered ahead of time. fontconfig resolves the family, accepting only the family itself or an
 * Arial metric twin. It then requires a style named "Regular" and picks a face file for the
 * weight. FreeType scales that face so its Windows ascent plus descent fit the cell, and renders
 * each glyph into one shared bit buffer. PreparePlatformFonts can make fonts ahead of time on a
 * detached worker; CreatePlatformFont waits for it, hands out each matching result once, and
 * otherwise makes the font itself.
 */
#include "platform/fonts/PlatformFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Each glyphs[ch].bits points into bits, so bits must not grow or move once RenderGlyphs has set
// those pointers.
struct PlatformFont {
    std::string family;
    std::string file;
    FontMetrics metrics;
    // Entry 0 keeps its default (null bits, zero size) because rendering starts at character 1.
    GlyphImage glyphs[256];
    std::vector<uint8_t> bits;  // every glyph's rows, end to end
};

namespace {

FT_Library g_freetype = nullptr;
FcConfig* g_override = nullptr;  // a test's configuration, or null for the system's

FcConfig* Config()
{
    if (g_override)
        return g_override;
    // Without a test configuration, fontconfig is initialised and its current system configuration
    // is used.
    FcInit();
    return FcConfigGetCurrent();
}

// Arial and the families that share its metrics; fontconfig's metric aliases
// substitute one for another.
const char* const kArialTwins[] = {"Arial", "Liberation Sans", "Arimo", "Albany"};

bool IsArialTwin(const char* name)
{
    for (const char* twin : kArialTwins)
        if (strcasecmp(name, twin) == 0)
            return true;
    return false;
}

bool AcceptableFamily(const char* requested, const char* found)
{
    // Matches names ignoring case, or two members of the twin list: a request for "Arial" accepts
    // a found "Liberation Sans".
    return strcasecmp(requested, found) == 0 || (IsArialTwin(requested) && IsArialTwin(found));
}

// The family fontconfig substitutes for `family`, when it is the family itself
// or one of its metric twins; empty otherwise (FcFontMatch always finds
// something, usually an unrelated default).
std::string ResolveFamily(FcConfig* config, const char* family)
{
    std::string resolved;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // The match goes through fontconfig's substitution rules, aliases included, so the result is
    // the family the desktop would pick.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match) {
        FcChar8* name = nullptr;
        // A match can carry several family names; the first acceptable one is taken.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (AcceptableFamily(family, reinterpret_cast<const char*>(name))) {
                resolved = reinterpret_cast<const char*>(name);
                break;
            }
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return resolved;
}

// True when one of the family's faces calls its style exactly "Regular".
bool HasRegularStyle(FcConfig* config, const std::string& family)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Only the style is fetched for each face; the variadic object list ends with a null pointer.
    FcObjectSet* objects = FcObjectSetBuild(FC_STYLE, static_cast<char*>(nullptr));
    FcFontSet* set = FcFontList(config, pattern, objects);
    bool found = false;
    // Scanning of further faces stops once a "Regular" style is found.
    for (int f = 0; set && f < set->nfont && !found; ++f) {
        FcChar8* style = nullptr;
        for (int i = 0; FcPatternGetString(set->fonts[f], FC_STYLE, i, &style) == FcResultMatch; ++i)
            if (std::string(reinterpret_cast<const char*>(style)) == "Regular")
                found = true;
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

struct FaceChoice {
    std::string file;
    int index = 0;
    bool embolden = false;
};

// The family's face that best fits the weight (upright).
bool ChooseFace(FcConfig* config, const std::string& family, int weight, FaceChoice* out)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // The 400/700 scale is converted to fontconfig's own weight scale before matching.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool ok = false;
    if (match) {
        FcChar8* name = nullptr;
        FcChar8* file = nullptr;
        FcBool embolden = FcFalse;
        bool sameFamily = false;
        // The family is already resolved here, so the chosen face must name it exactly (ignoring
        // case), not a fallback.
        for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            sameFamily = strcasecmp(family.c_str(), reinterpret_cast<const char*>(name)) == 0;
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            out->file = reinterpret_cast<const char*>(file);
            // Index of the face inside a collection file; out->index starts at 0.
            FcPatternGetInteger(match, FC_INDEX, 0, &out->index);
            // fontconfig can ask for synthetic bolding when the family has no face as heavy as
            // requested; RenderGlyphs applies it.
            if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
                out->embolden = embolden != FcFalse;
            ok = true;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return ok;
}

// Rounds half up for positive values: RoundDiv(7, 2) is (7 + 1) / 2 = 4.
int RoundDiv(long numerator, long denominator)
{
    return static_cast<int>((numerator + denominator / 2) / denominator);
}

// A positive height is the character cell: the em is scaled so that the
// face's Windows ascent and descent fill it, and lowered while the rounded
// ascent and descent would still overshoot it.
FontMetrics CellMetrics(FT_Face face, int cellHeight)
{
    // FreeType's ascender and descender are the fallback when there is no usable OS/2 table; the
    // descender is negative, hence the negation.
    long ascentUnits = face->ascender;
    long descentUnits = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }
    // 2048 units per em stand in when the face reports none, which avoids dividing by zero.
    long units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    long total = ascentUnits + descentUnits > 0 ? ascentUnits + descentUnits : units;
    FontMetrics m;
    // For example, with 2048 units, win ascent 1854, win descent 434 and cell 16: pixelsPerEm =
    // (32768 + 1144) / 2288 = 14, ascent = 26980 / 2048 = 13, and descent = 7100 / 2048 = 3. Since
    // 13 + 3 = 16 fits, the loop stops at once.
    m.pixelsPerEm = RoundDiv(units * cellHeight, total);
    // Ascent and descent are rounded separately, so their sum can exceed the cell even when the em
    // is right. Each pass lowers the em by one pixel until the sum fits.
    for (;;) {
        m.ascent = RoundDiv(ascentUnits * m.pixelsPerEm, units);
        m.descent = RoundDiv(descentUnits * m.pixelsPerEm, units);
        if (m.ascent + m.descent <= cellHeight || m.pixelsPerEm <= 1)
            break;
        --m.pixelsPerEm;
    }
    // A tiny cell can round the em down to 0, and FreeType needs at least one pixel.
    if (m.pixelsPerEm < 1)
        m.pixelsPerEm = 1;
    m.height = m.ascent + m.descent;
    return m;
}

// The program's strings are Windows-1252; 0x80-0x9F differ from Latin-1.
FT_ULong CodePoint(unsigned char ch)
{
    static const uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Every byte outside 0x80-0x9F keeps its own value as the code point, as in Latin-1.
    return ch >= 0x80 && ch < 0xA0 ? kHigh[ch - 0x80] : ch;
}

// Renders every character once, so drawing text later needs no FreeType call
// and no allocation.
bool RenderGlyphs(FT_Face face, bool embolden, PlatformFont* font)
{
    struct Placed {
        size_t offset;
    };
    // Offsets are stored instead of pointers because font->bits grows, and may reallocate, on
    // every insert. Pointers are only fixed after the last glyph.
    Placed placed[256] = {};
    for (int ch = 1; ch < 256; ++ch) {
        FT_UInt index = FT_Get_Char_Index(face, CodePoint(static_cast<unsigned char>(ch)));
        // A character the face lacks gets glyph index 0 and is still rendered. Any load or render
        // failure fails the whole font.
        if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0)
            return false;
        if (embolden)
            FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
            return false;
        const FT_Bitmap& bm = face->glyph->bitmap;
        GlyphImage& g = font->glyphs[ch];
        g.width = static_cast<int>(bm.width);
        g.rows = static_cast<int>(bm.rows);
        // Only this many bytes per row are copied from FreeType's bitmap, whose own pitch may
        // include padding, so the rows in bits are packed at g.pitch.
        g.pitch = (g.width + 7) / 8;
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        // The advance is in 26.6 fixed point; adding 32 before the shift rounds to the nearest
        // pixel, so 672 (10.5 px) becomes 11.
        g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        placed[ch].offset = font->bits.size();
        for (int r = 0; r < g.rows; ++r) {
            const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
            font->bits.insert(font->bits.end(), row, row + g.pitch);
        }
    }
    for (int ch = 1; ch < 256; ++ch)
        font->glyphs[ch].bits = font->bits.data() + placed[ch].offset;
    return true;
}

}  // namespace

namespace {

FontCreation MakeFont(const char* family, int cellHeight, int weight, PlatformFont** out)
{
    *out = nullptr;
    FcConfig* config = Config();
    if (!config || !family || cellHeight < 1)
        return FontCreation::Failed;
    std::string resolved = ResolveFamily(config, family);
    if (resolved.empty())
        return FontCreation::Failed;
    if (!HasRegularStyle(config, resolved))
        return FontCreation::NoRegularStyle;
    FaceChoice choice;
    if (!ChooseFace(config, resolved, weight, &choice))
        return FontCreation::Failed;
    // The FreeType library is created on first use and kept; after a failed init it is left null
    // so a later call tries again.
    if (!g_freetype && FT_Init_FreeType(&g_freetype) != 0) {
        g_freetype = nullptr;
        return FontCreation::Failed;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(g_freetype, choice.file.c_str(), choice.index, &face) != 0)
        return FontCreation::Failed;
    auto* font = new PlatformFont;
    font->family = resolved;
    font->file = choice.file;
    font->metrics = CellMetrics(face, cellHeight);
    bool ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font->metrics.pixelsPerEm)) == 0 &&
              RenderGlyphs(face, choice.embolden, font);
    FT_Done_Face(face);
    // On failure *out stays null.
    if (!ok) {
        delete font;
        return FontCreation::Failed;
    }
    *out = font;
    return FontCreation::Created;
}

// Fonts made ahead on a worker thread (PreparePlatformFonts). The worker
// touches nothing but fontconfig, FreeType and this record; the main thread
// touches those only once the worker is done. The record is never freed, so
// a process that ends while the worker runs pulls nothing from under it.
struct PreparedFont {
    // family, cellHeight and weight form the key that CreatePlatformFont matches against.
    std::string family;
    int cellHeight = 0;
    int weight = 0;
    FontCreation result = FontCreation::Failed;
    PlatformFont* font = nullptr;
    // Set once a caller has received this entry; a second request with the same key falls through
    // to MakeFont.
    bool taken = false;
};

struct Preparation {
    std::vector<PreparedFont> fonts;
    std::mutex mutex;
    std::condition_variable finished;
    // Written by the worker under the mutex and read by WaitForPreparation under the same mutex.
    bool done = false;
};

Preparation* g_preparation = nullptr;

// Makes every font first and only then sets done, so the main thread sees finished entries only.
void PrepareFonts(Preparation* preparation)
{
    for (PreparedFont& prepared : preparation->fonts)
        prepared.result = MakeFont(prepared.family.c_str(), prepared.cellHeight, prepared.weight, &prepared.font);
    std::lock_guard<std::mutex> lock(preparation->mutex);
    preparation->done = true;
    preparation->finished.notify_all();
}

void WaitForPreparation()
{
    if (!g_preparation)
        return;
    std::unique_lock<std::mutex> lock(g_preparation->mutex);
    // The predicate returns at once when the worker is already done and covers spurious wakeups.
    g_preparation->finished.wait(lock, [] { return g_preparation->done; });
}

}  // namespace

void PreparePlatformFonts(const FontRequest* requests, int count)
{
    // Only the first call starts a worker; later calls are ignored, even after the worker has
    // finished.
    if (g_preparation)
        return;
    auto* preparation = new Preparation;
    for (int i = 0; i < count; ++i)
        preparation->fonts.push_back(
            PreparedFont{requests[i].family ? requests[i].family : "", requests[i].cellHeight, requests[i].weight});
    // Published before the thread starts, so any CreatePlatformFont from now on waits for the
    // worker.
    g_preparation = preparation;
    try {
        std::thread(&PrepareFonts, preparation).detach();
    } catch (const std::system_error&) {
        // No thread: nothing is prepared, and each font is made when asked for.
        preparation->fonts.clear();
        // With no worker, done is set here so that WaitForPreparation never blocks.
        preparation->done = true;
    }
}

FontCreation CreatePlatformFont(const char* family, int cellHeight, int weight, PlatformFont** out)
{
    // Blocks until the worker has made all of its fonts, even the ones this call does not want.
    WaitForPreparation();
    if (g_preparation && family) {
        for (PreparedFont& prepared : g_preparation->fonts) {
            // The family comparison is exact and case-sensitive, unlike the lookup inside
            // MakeFont.
            if (prepared.taken || prepared.family != family || prepared.cellHeight != cellHeight ||
                prepared.weight != weight)
                continue;
            // The caller receives the stored result and font; the font is null whenever the result
            // is not Created.
            prepared.taken = true;
            *out = prepared.font;
            return prepared.result;
        }
    }
    // No unclaimed prepared match: the font is made now on the calling thread.
    return MakeFont(family, cellHeight, weight, out);
}

void DeletePlatformFont(PlatformFont* font) { delete font; }

const FontMetrics& PlatformFontMetrics(const PlatformFont* font) { return font->metrics; }

// ch is an unsigned char, so the index always lies within the 256 entries; character 0 gives the
// empty glyph.
const GlyphImage& PlatformFontGlyph(const PlatformFont* font, unsigned char ch) { return font->glyphs[ch]; }

const char* PlatformFontFamily(const PlatformFont* font) { return font->family.c_str(); }

const char* PlatformFontFile(const PlatformFont* font) { return font->file.c_str(); }

bool UseFontConfigFile(const char* path)
{
    // Fonts prepared under the old configuration would not be what it gives.
    WaitForPreparation();
    // After clearing, every later creation goes through MakeFont under the new configuration.
    if (g_preparation)
        g_preparation->fonts.clear();
    // A null path returns to the system configuration by discarding the override.
    if (!path) {
        if (g_override)
            FcConfigDestroy(g_override);
        g_override = nullptr;
        return true;
    }
    FcConfig* config = FcConfigCreate();
    if (!config)
        return false;
    // The FcTrue argument makes a missing or unreadable file count as a failure; the fonts are
    // built before the configuration is used.
    if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The old override is destroyed only after the new one has loaded, so a failure leaves it in
    // place.
    if (g_override)
        FcConfigDestroy(g_override);
    g_override = config;
    return true;
}
