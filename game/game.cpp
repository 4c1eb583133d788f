#include "game/game.h"

#include "engine/clock.h"
#include "engine/font.h"
#include "engine/graphics.h"
#include "game/level_list.h"
#include "game/particle_system.h"
#include "world/level.h"
#include "world/rider.h"
#include "world/wheel.h"

namespace {

const char MenuLevelPath[] = "menu.dat";
constexpr float StartBaseZoom = 0.5f;
constexpr float UnsetFontScale = -0.1f;
constexpr float MenuLeft = 110.0f;
constexpr float MenuTop = 120.0f;
constexpr float MenuLineSpacing = 30.0f;
// The wheel's centre stands one radius above the start mark.
constexpr float StartLift = 64.0f;

}  // namespace

Game::Game()
    : crashTime(0),
      finishTime(0),
      fps(0.0f),
      textFont(nullptr),
      titleFont(nullptr),
      smallFont(nullptr),
      level(nullptr),
      wheel(nullptr),
      rider(nullptr),
      particles(nullptr),
      bucketAtCrash(0.0f, 0.0f),
      wheelAtCrash(0.0f, 0.0f),
      hasHeader(false),
      header{},
      upLatch(false),
      downLatch(false),
      enterLatch(false),
      levelList(nullptr),
      levelNotice{} {
    levelList = new LevelList();
    level = new Level();
    level->Load(MenuLevelPath);
    menuMode = true;
    ShowMainMenu();
    baseZoom = StartBaseZoom;
    escLatch = false;
    fontScale = UnsetFontScale;
    menuX = MenuLeft;
    menuY = MenuTop;
    menuSpacing = MenuLineSpacing;
    // Until the first run starts these are read by nothing, but keep them defined.
    runStartTime = fpsWindowStart = gameTime = prevGameTime = lastPushTime = 0;
    timeStep = 0.0f;
    frameCount = 0;
    crashed = finished = newBest = bestTimeUnsaved = false;
}

Game::~Game() {
    // Frees the objects of the run; those that outlast runs follow below.
    EndRun();
    delete level;
    level = nullptr;
    delete textFont;
    textFont = nullptr;
    delete titleFont;
    titleFont = nullptr;
    delete smallFont;
    smallFont = nullptr;
    delete levelList;
    levelList = nullptr;
}

void Game::StartRun() {
    particles = new ParticleSystem();
    wheel = new Wheel();
    wheel->pos = Vec2(level->start.x, level->start.y - StartLift);
    rider = new Rider();
    rider->wheel = wheel;
    lastPushTime = 0;
    if (Graphics* graphics = GetGraphics()) graphics->SetZoom(baseZoom);
    crashed = false;
    finished = false;
    newBest = false;
    bestTimeUnsaved = false;
    int64_t now = GetTimeMs();
    fpsWindowStart = now;
    gameTime = now;
    prevGameTime = now;
    timeStep = 0.0f;
    frameCount = 0;
    runStartTime = GetTimeMs();
}

// Can be called twice or before a first run: deleting null does nothing, and each pointer is null
// afterwards.
void Game::EndRun() {
    delete particles;
    particles = nullptr;
    delete wheel;
    wheel = nullptr;
    delete rider;
    rider = nullptr;
}

int32_t Game::RunHundredths() const {
    // The run clock can stand a millisecond behind the run's start in the frame that starts it.
    int64_t elapsed = gameTime - runStartTime;
    // Milliseconds are cut down to hundredths, not rounded: 12345 ms gives 1234.
    return static_cast<int32_t>(elapsed > 0 ? elapsed / 10 : 0);
}
