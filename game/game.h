// The game: menus over the background level, runs on the chosen level, the run clock, spills,
// finishes, best times and the screen text.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/vec2.h"
#include "game/menu_item.h"

class Font;
class Level;
class LevelList;
class ParticleSystem;
class Rider;
class Wheel;

enum MenuKind : int32_t {
    MainMenu = 0,
    LevelSelect = 1,
    Help = 3,
};

class Game {
public:
    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    void StartRun();
    void EndRun();
    void Frame();

    void UpdateFonts();
    void AdvanceClock();
    void HandleMenuKeys();
    void HandleRunKeys();
    void PlaceRunCamera();
    void StepRun();
    void TestSpill();
    void TestFinish();
    void DrawMenuText();
    void DrawRunText();

    void ShowMainMenu();
    void ShowLevelSelect();
    void ShowHelp();
    void SetHeader(const char* text);
    void OnMainMenuEnter();
    void OnLevelSelectEnter();
    void OnHelpEnter();

    int64_t runStartTime;
    int64_t crashTime;
    int64_t finishTime;
    int64_t fpsWindowStart;
    int64_t gameTime;
    int64_t prevGameTime;
    float timeStep;
    int32_t frameCount;
    float fps;
    Font* textFont;
    Font* titleFont;
    Font* smallFont;
    Level* level;
    Wheel* wheel;
    Rider* rider;
    ParticleSystem* particles;
    int64_t lastPushTime;
    float baseZoom;
    bool crashed;
    bool finished;
    bool newBest;
    // The new best time of this run could not be written to its file.
    bool bestTimeUnsaved;
    Vec2 bucketAtCrash;
    Vec2 wheelAtCrash;
    bool menuMode;
    bool escLatch;
    float fontScale;
    float menuX;
    float menuY;
    float menuSpacing;
    int32_t selection;
    MenuKind menuKind;
    std::vector<MenuItem> items;
    bool hasHeader;
    char header[50];
    bool upLatch;
    bool downLatch;
    bool enterLatch;
    LevelList* levelList;
    // Why the level chosen last could not be played; empty when the list shows no refusal.
    char levelNotice[80];

private:
    // The run's time in hundredths of a second at the current game time.
    int32_t RunHundredths() const;
};
