#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/font_internal.h"
#include "platform/internal.h"

namespace {

// LF_FACESIZE of the platform: a face name holds at most 31 characters and its zero.
constexpr size_t FaceSize = 32;

// Handles are numbers, never pointers, so an unknown or stale handle cannot be dereferenced.
constexpr uintptr_t FirstHandle = 0x4000;
constexpr uintptr_t HandleStep = 4;

struct ResolveKey {
    std::string face;  // lower case
    int weight = 0;
    bool italic = false;
    bool operator<(const ResolveKey& other) const {
        return std::tie(face, weight, italic) < std::tie(other.face, other.weight, other.italic);
    }
};

struct GdiState {
    std::map<uintptr_t, platform::FontDescription> fonts;
    uintptr_t nextHandle = FirstHandle;
    // Null entries remember faces that resolved to nothing.
    std::map<ResolveKey, std::unique_ptr<platform::FontFile>> resolved;
    bool fontconfigTried = false;
    FcConfig* config = nullptr;
};

// Never destroyed, so handles deleted from other objects' destructors at exit stay safe.
GdiState& State() {
    static GdiState& state = *new GdiState;
    return state;
}

std::string LowerCase(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Faces the programs ask for that are not installed here, with the closest free faces first and
// a generic family last. The asked face stays first, so the real one wins when it is installed.
struct Substitute {
    const char* face;  // lower case
    const char* families[3];
};

constexpr Substitute Substitutes[] = {
    {"arial", {"Liberation Sans", "Arimo", "sans-serif"}},
    {"comic sans ms", {"Comic Neue", "Comic Relief", "sans-serif"}},
    {"fixedsys", {"DejaVu Sans Mono", "Liberation Mono", "monospace"}},
};

int NormalisedWeight(int weight) {
    // FW_DONTCARE (0) means the face's regular weight.
    if (weight <= 0) return FW_NORMAL;
    return weight > 1000 ? 1000 : weight;
}

FcConfig* Fontconfig(GdiState& s) {
    if (!s.fontconfigTried) {
        s.fontconfigTried = true;
        if (FcInit()) {
            s.config = FcConfigGetCurrent();
            // Fontconfig frees its caches only in FcFini; without it leak checkers flag them.
            std::atexit(FcFini);
        }
    }
    return s.config;
}

std::unique_ptr<platform::FontFile> Match(FcConfig* config, const ResolveKey& key,
                                          const std::string& face) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    if (!face.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    }
    for (const Substitute& substitute : Substitutes) {
        if (key.face != substitute.face) continue;
        for (const char* family : substitute.families) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        }
    }
    double wantedWeight = FcWeightFromOpenTypeDouble(key.weight);
    FcPatternAddDouble(pattern, FC_WEIGHT, wantedWeight);
    FcPatternAddInteger(pattern, FC_SLANT, key.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return nullptr;

    std::unique_ptr<platform::FontFile> file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr &&
        *path != '\0') {
        file = std::make_unique<platform::FontFile>();
        file->path = reinterpret_cast<const char*>(path);
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch && index >= 0) {
            file->index = index;
        }
        // Where the family has no bold or italic file, draw the chosen one heavier or slanted,
        // as the platform does. Fontconfig's own synthetic rules say so through embolden and a
        // shearing matrix, and report the asked weight and slant.
        FcBool embolden = FcFalse;
        double weight = 0.0;
        if (key.weight >= FW_SEMIBOLD &&
            ((FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden) ||
             (FcPatternGetDouble(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
              weight < FC_WEIGHT_DEMIBOLD))) {
            file->emboldenGlyphs = true;
        }
        FcMatrix* matrix = nullptr;
        int slant = FC_SLANT_ROMAN;
        if (key.italic && ((FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                            matrix != nullptr && matrix->xy != 0.0) ||
                           (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch &&
                            slant == FC_SLANT_ROMAN))) {
            file->slantGlyphs = true;
        }
    }
    FcPatternDestroy(match);
    return file;
}

}  // namespace

HFONT CreateFontA(int height, int width, int, int, int weight, DWORD italic, DWORD, DWORD,
                  DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName) {
    if (platform::ShouldFail("CreateFontA")) return nullptr;
    if (faceName == nullptr) return nullptr;
    size_t length = strnlen(faceName, FaceSize);
    if (length >= FaceSize) return nullptr;

    GdiState& s = State();
    platform::FontDescription description;
    description.height = height;
    description.width = width;
    description.weight = weight;
    description.italic = italic != 0;
    description.charSet = charSet;
    description.outPrecision = outPrecision;
    description.clipPrecision = clipPrecision;
    description.quality = quality;
    description.pitchAndFamily = pitchAndFamily;
    description.face.assign(faceName, length);

    uintptr_t handle = s.nextHandle;
    s.nextHandle += HandleStep;
    s.fonts.emplace(handle, std::move(description));
    return reinterpret_cast<HFONT>(handle);
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiState& s = State();
    return s.fonts.erase(reinterpret_cast<uintptr_t>(object)) == 1 ? TRUE : FALSE;
}

namespace platform {

bool GetFontDescription(HFONT font, FontDescription* description) {
    GdiState& s = State();
    auto it = s.fonts.find(reinterpret_cast<uintptr_t>(font));
    if (it == s.fonts.end()) return false;
    if (description != nullptr) *description = it->second;
    return true;
}

const FontFile* ResolveFontFile(const FontDescription& description) {
    GdiState& s = State();
    ResolveKey key{LowerCase(description.face), NormalisedWeight(description.weight),
                   description.italic};
    auto it = s.resolved.find(key);
    if (it != s.resolved.end()) return it->second.get();

    FcConfig* config = Fontconfig(s);
    std::unique_ptr<FontFile> file;
    if (config != nullptr) file = Match(config, key, description.face);
    return s.resolved.emplace(std::move(key), std::move(file)).first->second.get();
}

void ResetFonts() {
    ResetTextFonts();
    GdiState& s = State();
    // Handles keep counting up, so one kept from before the reset stays unknown.
    s.fonts.clear();
    s.resolved.clear();
}

}  // namespace platform

namespace control {

std::string ResolvedFontFile(HFONT font) {
    platform::FontDescription description;
    if (!platform::GetFontDescription(font, &description)) return std::string();
    const platform::FontFile* file = platform::ResolveFontFile(description);
    return file == nullptr ? std::string() : file->path;
}

}  // namespace control
