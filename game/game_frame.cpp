#include <algorithm>

#include "engine/clock.h"
#include "engine/graphics.h"
#include "engine/keyboard.h"
#include "game/game.h"
#include "game/particle_system.h"
#include "platform/dinput.h"
#include "platform/win32.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/segment.h"
#include "world/wheel.h"

namespace {

constexpr float MaxTimeStep = 0.25f;
constexpr float CrashClockDivisor = 1.0f;
// In milliseconds of game time, like lastPushTime.
constexpr int64_t PushInterval = 700;
constexpr float PushStrength = 300.0f;
constexpr float PedalRate = 10.0f;
constexpr float ZoomStep = 1.003f;
constexpr float WideViewStep = 1.1f;
constexpr float WideViewDivisor = 4.0f;
constexpr float CameraLift = 128.0f;
constexpr float MenuZoom = 0.25f;
constexpr float FinishDistance = 300.0f;
constexpr DWORD MenuFrameSleep = 10;
const char MenuLevelPath[] = "menu.dat";

struct Burst {
    float spread;
    int32_t count;
    uint32_t colour;
    float maxSpeed;
    float maxLife;
};
// Water first, then the mud it throws up.
constexpr Burst SpillBursts[] = {
    {15.0f, 200, 0xFF0000FFu, 150.0f, 3.0f},
    {15.0f, 200, 0xFFA3561Du, 150.0f, 3.0f},
};

bool IsDown(int scanCode) {
    Keyboard* keyboard = GetKeyboard();
    return keyboard && keyboard->IsKeyDown(scanCode);
}

float Distance(const Vec2& a, const Vec2& b) {
    Vec2 d = a - b;
    return D3DXVec2Length(&d);
}

}  // namespace

void Game::Frame() {
    Graphics* graphics = GetGraphics();
    UpdateFonts();
    AdvanceClock();
    // Polled once, before the key handlers, so that both see the state of this frame.
    if (Keyboard* keyboard = GetKeyboard()) keyboard->Poll();
    // The key handlers can switch menuMode, so the later tests in this function may take the other
    // branch than this one.
    if (menuMode) {
        graphics->SetZoom(MenuZoom);
        graphics->SetCameraCentre(0.0f, 0.0f);
        HandleMenuKeys();
    } else {
        HandleRunKeys();
        PlaceRunCamera();
    }
    graphics->BeginFrame();
    level->Draw();
    level->DrawGoal();
    if (!menuMode) {
        StepRun();
        TestSpill();
        TestFinish();
    }
    // Runs in the menus too, so the particles must exist there as well.
    particles->Update(timeStep);
    particles->Draw();
    if (menuMode) {
        DrawMenuText();
        Sleep(MenuFrameSleep);
    } else {
        DrawRunText();
    }
    graphics->EndFrame();
}

void Game::AdvanceClock() {
    // Wrapping keeps a finished run left standing for days defined; it is cleared every run.
    frameCount = static_cast<int32_t>(static_cast<uint32_t>(frameCount) + 1u);
    prevGameTime = gameTime;
    // Tested before finished, so a crash takes over the clock. Game time then goes on from
    // crashTime, at real speed with a divisor of 1; a divisor of 2 would halve it.
    if (crashed) {
        int64_t now = GetTimeMs();
        // long double holds every 64-bit count exactly.
        long double sinceCrash = static_cast<long double>(now - crashTime) / CrashClockDivisor;
        gameTime = crashTime + static_cast<int64_t>(sinceCrash);
    } else if (finished) {
        // The clock stands still after a finish, so timeStep becomes 0.
        gameTime = finishTime;
    } else {
        gameTime = GetTimeMs();
    }
    timeStep = static_cast<float>(static_cast<double>(gameTime - prevGameTime) / 1000.0);
    // Limits only the step, not gameTime: after a stall of 600 ms the physics moves by 0.25 s,
    // while the run clock counts the full 0.6 s.
    if (timeStep > MaxTimeStep) timeStep = MaxTimeStep;
}

void Game::HandleRunKeys() {
    Graphics* graphics = GetGraphics();
    if (!crashed) {
        int64_t sincePush = gameTime - lastPushTime;
        if (sincePush > PushInterval) {
            if (IsDown(DIK_LEFT)) {
                rider->Push(PushStrength);
                lastPushTime = gameTime;
            }
            if (IsDown(DIK_RIGHT)) {
                rider->Push(-PushStrength);
                lastPushTime = gameTime;
            }
        }
        if (IsDown(DIK_UP)) wheel->AddSpin(-PedalRate * timeStep);
        if (IsDown(DIK_DOWN)) wheel->AddSpin(PedalRate * timeStep);
    }
    if (IsDown(DIK_R) || IsDown(DIK_RETURN)) {
        EndRun();
        StartRun();
    }
    // Held long enough, an unbounded zoom overflows to infinity (or sinks to nothing), where the
    // other key can no longer bring it back.
    if (IsDown(DIK_ADD)) {
        baseZoom = std::min(baseZoom * ZoomStep, MaxUserZoom);
        graphics->SetZoom(baseZoom);
    }
    if (IsDown(DIK_SUBTRACT)) {
        baseZoom = std::max(baseZoom / ZoomStep, MinUserZoom);
        graphics->SetZoom(baseZoom);
    }
    if (IsDown(DIK_SPACE)) {
        if (graphics->GetZoom() > baseZoom / WideViewDivisor) {
            graphics->SetZoom(graphics->GetZoom() / WideViewStep);
        }
    } else if (graphics->GetZoom() < baseZoom) {
        graphics->SetZoom(graphics->GetZoom() * WideViewStep);
    }
    if (IsDown(DIK_ESCAPE)) {
        if (!escLatch) {
            EndRun();
            delete level;
            level = new Level();
            level->Load(MenuLevelPath);
            menuMode = true;
            ShowLevelSelect();
            StartRun();
            escLatch = true;
        }
    } else {
        escLatch = false;
    }
}

void Game::PlaceRunCamera() {
    // After a crash the view stays where the wheel was at that moment. The y axis points down, so
    // subtracting the lift puts the centre above the wheel.
    Vec2 anchor = crashed ? wheelAtCrash : wheel->pos;
    GetGraphics()->SetCameraCentre(anchor.x, anchor.y - CameraLift);
}

void Game::StepRun() {
    // One unit more than the radius, so that segments just touching the wheel's edge are still
    // looked at.
    float reach = wheel->radius + 1.0f;
    float x = wheel->pos.x;
    int first = -1;
    int last = -1;
    level->FindSegmentRange(x - reach, x + reach, &first, &last);
    if (first >= 0) {
        for (int i = first; i <= last; ++i) {
            Vec2 offset = level->GetSegment(i)->ClosestOffset(wheel->pos);
            // A positive dot product means that the wheel moves the way the offset points: offset
            // (0, 60) and velocity (5, 20) give 1200. A wheel that moves the other way is left
            // alone, even while it overlaps the segment.
            if (D3DXVec2Dot(&offset, &wheel->vel) > 0.0f && D3DXVec2Length(&offset) < WheelRadius) {
                wheel->Collide(offset);
            }
        }
    }
    // Contacts are handled at the old position, before the wheel moves; the rider, which holds a
    // pointer to the wheel, follows after it.
    wheel->Integrate(timeStep);
    rider->Update(timeStep);
    rider->Draw();
}

void Game::TestSpill() {
    // One spill per run: the stored time and positions stay those of the first contact.
    if (crashed) return;
    float reach = rider->bucketRadius + 1.0f;
    float x = rider->bucketPos.x;
    int first = -1;
    int last = -1;
    level->FindSegmentRange(x - reach, x + reach, &first, &last);
    if (first < 0) return;
    for (int i = first; i <= last; ++i) {
        Vec2 offset = level->GetSegment(i)->ClosestOffset(rider->bucketPos);
        if (D3DXVec2Length(&offset) < rider->bucketRadius) {
            rider->holdsBucket = false;
            crashed = true;
            crashTime = gameTime;
            bucketAtCrash = rider->bucketPos;
            wheelAtCrash = wheel->pos;
            for (const Burst& burst : SpillBursts) {
                particles->Emit(bucketAtCrash, burst.spread, burst.count, burst.colour,
                                burst.maxSpeed, burst.maxLife);
            }
            // Further segments touched in the same frame must not emit the bursts again.
            return;
        }
    }
}

void Game::TestFinish() {
    if (crashed) return;
    if (Distance(wheel->pos, level->goal) < FinishDistance) {
        finished = true;
    } else if (Distance(rider->bucketPos, level->goal) < FinishDistance) {
        finished = true;
    }
    if (!finished) return;
    finishTime = gameTime;
    int32_t time = RunHundredths();
    int32_t best = level->GetBestTime();
    // Offered once per run: a store that failed leaves the old time, which this run still beats.
    if (!newBest && (best < 0 || time < best)) {
        bestTimeUnsaved = !level->SaveBestTime(time);
        newBest = true;
    }
}
