/*
 * Collects the names of playable files from a directory search, filtering out folders, other
 * endings and names too long for the fixed field. Scan has to run before Count and Get give
 * anything, and Get does not check its index, which must lie from 0 to Count() - 1.
 */
#include "game/level_list.h"

#include <cstdio>
#include <cstring>

#include "game/fixed_text.h"
#include "platform/runtime.h"

namespace {

const char LevelPattern[] = "levels\\*";
const char LevelEnding[] = ".lvl";

bool IsLevelFileName(const char* name) {
    size_t length = strlen(name);
    size_t endingLength = sizeof(LevelEnding) - 1;
    // The length test keeps the comparison from starting before the name. Case matters: "a.LVL" is
    // not accepted.
    return length >= endingLength &&
           memcmp(name + length - endingLength, LevelEnding, endingLength) == 0;
}

}  // namespace

LevelName::LevelName(const char* fileName) { CopyFixedText(name, fileName); }

void LevelList::Scan() {
    // Cleared before the search, so a failed search leaves an empty list, not the old one.
    names.clear();
    _finddata_t entry;
    intptr_t search = _findfirst(LevelPattern, &entry);
    if (search == -1) {
        fprintf(stderr, "Error opening %s!\n", LevelPattern);
        return;
    }
    do {
        // In this loop, continue still goes through _findnext, so a skipped entry does not stall
        // the search.
        if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) continue;
        if (entry.attrib & _A_SUBDIR) continue;
        if (!IsLevelFileName(entry.name)) continue;
        // A cut name would open some other file, so a name that does not fit is left out.
        if (strnlen(entry.name, sizeof(LevelName::name)) >= sizeof(LevelName::name)) continue;
        names.emplace_back(entry.name);
    } while (_findnext(search, &entry) == 0);
    _findclose(search);
}

int LevelList::Count() const { return static_cast<int>(names.size()); }

const char* LevelList::Get(int index) const { return names[static_cast<size_t>(index)].name; }
