// Editor frames must not allocate: only edits (a new point, a rebuilt ground) may.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "editor_harness.h"
#include "platform/dinput.h"

namespace {

std::atomic<long> allocations{0};

void* Allocate(size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

}  // namespace

// Every form that pairs with the plain delete below, so that all of them count and match.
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

TEST(EditorFrameAllocation, ViewingPanningZoomingAndMarksAllocateNothing) {
    editortest::TempDir dir;
    editortest::EditorData(dir);
    editortest::ResetPlatform();
    control::SetDrawLog(false);
    control::SetFrameCapture(false);
    long before = 0;
    long during = -1;
    long forClick = 0;
    editortest::Script script;
    script.Cursor(100, 400).Click().Cursor(400, 450).Click().Cursor(700, 380);
    // The counter sees what the editor makes: a new point rebuilds the ground.
    script.Then([&] {
        before = allocations.load();
        control::MouseButton(0, true);
    });
    script.Then([&] {
        forClick = allocations.load() - before;
        control::MouseButton(0, false);
    });
    script.Tap(DIK_F1).Tap(DIK_F2).Wait(2).Then([&] {
        before = allocations.load();
        control::KeyDown(DIK_RIGHT);
        control::KeyDown(DIK_ADD);
        control::KeyDown(DIK_1);
    });
    for (int i = 0; i < 20; ++i) {
        script.Then([i] {
            editortest::PlaceCursor(200 + 10 * i, 300);
            control::MouseButton(1, i % 2 == 0);
            control::MouseMove(3, 2);
        });
    }
    script.Then([&] { during = allocations.load() - before; });
    script.Run();
    EXPECT_GT(forClick, 0);
    EXPECT_EQ(during, 0);
}

}  // namespace
