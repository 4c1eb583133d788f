/*
 * Builds the ground line point by point and finds the segments over a horizontal span. A lone
 * first point lives only in lastPoint; each later one adds a segment, so segments stays one
 * shorter than pointCount. Span lookups bisect the right ends.
 */
#include "world/level.h"

#include <climits>

#include "engine/texture.h"

Level::Level()
    : startTexture(new Texture("images\\start.png")),
      goalTexture(new Texture("images\\finish.png")) {}

Level::~Level() {
    ReleaseGeometry();
    delete startTexture;
    startTexture = nullptr;
    delete goalTexture;
    goalTexture = nullptr;
}

void Level::AddPoint(const Vec2& q) {
    // The count is what the level file can name; a longer line could not be saved or drawn.
    if (pointCount == INT_MAX) return;
    if (pointCount > 0) segments.push_back(Segment(lastPoint, q));
    lastPoint = q;
    ++pointCount;
}

void Level::RemoveLastPoint() {
    if (pointCount > 1) {
        // With three points this reads index 1, the last segment, whose p0 is the second point; it
        // must be read before the pop.
        lastPoint = segments[pointCount - 2].p0;
        segments.pop_back();
    }
    if (pointCount > 0) --pointCount;
}

void Level::SetStart(const Vec2& p) {
    start = p;
    hasStart = true;
}

void Level::SetGoal(const Vec2& p) {
    goal = p;
    hasGoal = true;
}

int Level::SegmentCount() const { return pointCount > 0 ? pointCount - 1 : 0; }

// A later AddPoint may move the vector's storage and leave this pointer dangling.
Segment* Level::GetSegment(int i) { return &segments[i]; }

int Level::GetBestTime() const { return bestTime; }

Vec2 Level::FirstPoint() const { return segments.empty() ? lastPoint : segments[0].p0; }

int Level::FindSegmentAtX(float x, int lo, int hi) const {
    // Bounds move to mid itself, so at a gap of one lo could repeat for ever; a short scan
    // finishes instead.
    while (hi - lo > 3) {
        int mid = lo + (hi - lo) / 2;
        float xm = segments[mid].p1.x;
        if (xm == x) return mid;
        if (xm < x) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    for (int i = lo; i <= hi; ++i) {
        if (segments[i].p1.x >= x) return i;
    }
    return -1;
}

void Level::FindSegmentRange(float xLeft, float xRight, int* first, int* last) const {
    *first = -1;
    *last = -1;
    int n = SegmentCount();
    if (n == 0) return;
    float x0 = segments[0].p0.x;
    int s = 0;
    if (x0 < xLeft) {
        s = FindSegmentAtX(xLeft, 0, n - 1);
        if (s < 0) return;
    } else if (x0 > xRight) {
        return;
    }
    // For right ends 10, 20, 30, 40 and span 15 to 25, s is 1 and m stops at 2.
    int m = s;
    while (m < n - 1 && !(segments[m].p1.x > xRight)) ++m;
    *first = s;
    *last = m;
}
