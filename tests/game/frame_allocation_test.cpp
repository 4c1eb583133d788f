// Frames must not allocate: everything a frame needs is made when a run or a screen starts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/game.h"
#include "game/game_harness.h"
#include "platform/dinput.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

// Every plain form is replaced, so that each pair of allocation and release stays matched.
namespace {

void* Allocate(size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

long AllocationsOver(gametest::GameHarness& harness, int frames) {
    long before = allocations.load();
    harness.Frames(frames);
    return allocations.load() - before;
}

TEST(FrameAllocation, MenuRunAndSpillFramesAllocateNothing) {
    gametest::TempDir dir;
    gametest::StandardData(dir, {"a.lvl"});
    gametest::ResetPlatform();
    control::SetDrawLog(false);
    control::SetFrameCapture(false);
    gametest::GameHarness harness;
    harness.Frames(3);
    EXPECT_EQ(AllocationsOver(harness, 50), 0) << "main menu";

    // The counter sees what the program makes: opening a screen and starting a run do make.
    long before = allocations.load();
    harness.Tap(DIK_RETURN);
    harness.Tap(DIK_RETURN);
    EXPECT_GT(allocations.load() - before, 10);
    harness.Frames(3);
    EXPECT_EQ(AllocationsOver(harness, 50), 0) << "run";

    // Left alone the rider falls and spills within a few seconds.
    for (int i = 0; i < 2000 && !harness.game->crashed; ++i) harness.Frame();
    ASSERT_TRUE(harness.game->crashed);
    EXPECT_EQ(AllocationsOver(harness, 50), 0) << "after the spill";
}

}  // namespace
