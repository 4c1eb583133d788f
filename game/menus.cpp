#include <cstdio>

#include "engine/keyboard.h"
#include "game/fixed_text.h"
#include "game/game.h"
#include "game/level_list.h"
#include "platform/dinput.h"
#include "platform/win32.h"
#include "world/level.h"

namespace {

const char* const MainMenuLabels[] = {"Start game", "Help", "Exit game"};
const char LevelSelectHeader[] = "Select level";
const char HelpHeader[] = "Help - Press ESC to return to main menu";
const char BackLabel[] = "Back";

// The values are positions in MainMenuLabels, so both must change together.
enum MainMenuChoice { StartGameChoice = 0, HelpChoice = 1, ExitGameChoice = 2 };

bool IsDown(int scanCode) {
    Keyboard* keyboard = GetKeyboard();
    return keyboard && keyboard->IsKeyDown(scanCode);
}

// Acts once per press: the first frame that sees the key down, until a frame sees it up.
bool Pressed(int scanCode, bool* latch) {
    if (!IsDown(scanCode)) {
        *latch = false;
        return false;
    }
    if (*latch) return false;
    // Only clearing is done here; the caller has to set the latch after acting, or a held key
    // would act in each frame.
    return true;
}

}  // namespace

void Game::ShowMainMenu() {
    hasHeader = false;
    menuKind = MainMenu;
    selection = 0;
    items.clear();
    for (const char* label : MainMenuLabels) items.emplace_back(label);
}

void Game::ShowLevelSelect() {
    hasHeader = true;
    SetHeader(LevelSelectHeader);
    menuKind = LevelSelect;
    selection = 0;
    levelNotice[0] = '\0';
    items.clear();
    levelList->Scan();
    for (int i = 0; i < levelList->Count(); ++i) items.emplace_back(levelList->Get(i));
    items.emplace_back(BackLabel);
}

void Game::ShowHelp() {
    hasHeader = true;
    SetHeader(HelpHeader);
    menuKind = Help;
    selection = 0;
}

void Game::SetHeader(const char* text) { CopyFixedText(header, text); }

void Game::OnMainMenuEnter() {
    switch (selection) {
        case StartGameChoice:
            ShowLevelSelect();
            break;
        case HelpChoice:
            ShowHelp();
            break;
        case ExitGameChoice:
            PostQuitMessage(0);
            break;
        default:
            break;
    }
}

void Game::OnLevelSelectEnter() {
    if (selection == levelList->Count()) {
        ShowMainMenu();
        return;
    }
    // Kept: the list is searched again below, which replaces the names.
    char name[sizeof(LevelName::name)];
    CopyFixedText(name, levelList->Get(selection));
    char path[LevelPathSize];
    snprintf(path, sizeof(path), "levels\\%s", name);
    Level* chosen = new Level();
    // A level that is gone or lacks a mark cannot be played: it would finish at once with a
    // time of 0. The list is searched again, the cursor stays where the player left it and the
    // screen says why.
    bool opened = chosen->Load(path);
    if (!opened || !chosen->hasStart || !chosen->hasGoal) {
        if (opened) printf("ERROR: Level %s has no start or end point\n", path);
        delete chosen;
        int refused = selection;
        ShowLevelSelect();
        if (refused < static_cast<int>(items.size())) selection = refused;
        snprintf(levelNotice, sizeof(levelNotice),
                 opened ? "Level %s has no start or end point" : "Could not open level file %s",
                 name);
        return;
    }
    EndRun();
    delete level;
    level = chosen;
    menuMode = false;
    StartRun();
}

void Game::OnHelpEnter() {
    if (selection == 0) ShowMainMenu();
}

void Game::HandleMenuKeys() {
    if (Pressed(DIK_UP, &upLatch)) {
        --selection;
        upLatch = true;
    }
    if (Pressed(DIK_DOWN, &downLatch)) {
        ++selection;
        downLatch = true;
    }
    uint32_t count = static_cast<uint32_t>(items.size());
    // Wraps at both ends. With 3 lines, -1 becomes 2 through unsigned wrap-around and 3 becomes 0.
    // The list has at least one line on every screen, so count is not 0, and Return below gets a
    // valid index.
    selection = static_cast<int32_t>((static_cast<uint32_t>(selection) + count) % count);
    if (Pressed(DIK_RETURN, &enterLatch)) {
        switch (menuKind) {
            case MainMenu:
                OnMainMenuEnter();
                break;
            case LevelSelect:
                OnLevelSelectEnter();
                break;
            case Help:
                OnHelpEnter();
                break;
        }
        // Without this, Return held on "Start game" would pick the first line of the level
        // selection in the next frame.
        enterLatch = true;
    }
    if (Pressed(DIK_ESCAPE, &escLatch)) {
        if (menuKind == MainMenu) {
            PostQuitMessage(0);
        } else {
            ShowMainMenu();
        }
        // Keeps a held key from closing a submenu and then quitting from the main menu in the next
        // frame.
        escLatch = true;
    }
}
