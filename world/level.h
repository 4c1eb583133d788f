// One level in memory: the ground line, the start and goal marks, the terrain drawn under the
// ground line, the best time and the path of the level file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/vec2.h"
#include "world/segment.h"

class IDirect3DVertexBuffer9;
class Texture;

// The vertex of every terrain buffer: position, colour and an unused texture coordinate.
struct TerrainVertex {
    float x;
    float y;
    float z;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(TerrainVertex) == 24);

constexpr uint32_t TerrainFvf = 0x142;  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
constexpr float GrassDepth = 100.0f;
constexpr float WaterTopOffset = 120.0f;
constexpr float TerrainExtent = 1000000.0f;
constexpr float TerrainZ = 5.0f;
constexpr uint32_t GrassColour = 0xFF41C52B;
constexpr uint32_t EarthColour = 0xFF905B2C;
constexpr uint32_t WaterColour = 0xFF1736D5;
constexpr uint32_t RightBlockColour = 0xFF464646;

// Room for the path of the level file and its terminator.
constexpr int LevelPathSize = 52;
// Room for the longest message of a failed Save or Load.
constexpr int LevelFailureSize = 128;

class Level {
public:
    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    void AddPoint(const Vec2& q);
    void RemoveLastPoint();
    void SetStart(const Vec2& p);
    void SetGoal(const Vec2& p);

    int SegmentCount() const;
    // Only for indices of a FindSegmentRange result.
    Segment* GetSegment(int i);
    int GetBestTime() const;
    // First and last index of the segments whose x extent overlaps [xLeft, xRight]; both -1
    // when none does. Assumes x increases along the ground line.
    void FindSegmentRange(float xLeft, float xRight, int* first, int* last) const;
    // The first index in [lo, hi] of a segment whose p1.x is not less than x, -1 when none is.
    int FindSegmentAtX(float x, int lo, int hi) const;

    // Level and best-time files. Save and Load refuse a path longer than LevelPathSize - 1
    // characters, and return whether the file was written or read. Save stores the level and
    // its reset best time together: when either store fails, both files stay as they were.
    bool Save(const char* path);
    bool Load(const char* path);
    // False, with an error line, when the best-time file could not be written; the level then
    // keeps the best time that is on the disk.
    bool SaveBestTime(int hundredths);
    static void WritePoint(FILE* file, const Vec2* p);
    // False when the two numbers could not both be read.
    static bool ReadPoint(FILE* file, Vec2* p);

    // Terrain under the ground line, built once per change of the line.
    void BuildGeometry();
    void ReleaseGeometry();
    void Draw();
    void DrawPreviewSegment(Vec2 p);
    void DrawStart();
    void DrawGoal();

    std::vector<Segment> segments;
    Vec2 start;
    Vec2 goal;
    bool hasStart = false;
    bool hasGoal = false;
    int32_t pointCount = 0;
    bool drawRightBlock = true;
    Vec2 lastPoint;
    Texture* startTexture = nullptr;
    Texture* goalTexture = nullptr;
    IDirect3DVertexBuffer9* earthBuffer = nullptr;
    IDirect3DVertexBuffer9* grassBuffer = nullptr;
    IDirect3DVertexBuffer9* leftWaterBuffer = nullptr;
    IDirect3DVertexBuffer9* rightBlockBuffer = nullptr;
    int32_t bestTime = -1;
    char path[LevelPathSize] = {};
    // The error line of the last store or load that failed, without its newline; each Save and
    // Load clears it first.
    char failure[LevelFailureSize] = {};

private:
    Vec2 FirstPoint() const;
    // Points the strips were built for: removed points leave the buffers as they were, and an
    // added point is not in them until the next build.
    int32_t builtPointCount = 0;
};
