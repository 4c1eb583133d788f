// The level files of the levels folder, as the level selection offers them.
#pragma once

#include <vector>

struct LevelName {
    explicit LevelName(const char* fileName);

    char name[40];
};

class LevelList {
public:
    LevelList() = default;
    ~LevelList() = default;
    LevelList(const LevelList&) = delete;
    LevelList& operator=(const LevelList&) = delete;

    // Replaces the list by the ".lvl" files of "levels\" in directory order.
    void Scan();
    int Count() const;
    // Valid until the next Scan.
    const char* Get(int index) const;

    std::vector<LevelName> names;
};
