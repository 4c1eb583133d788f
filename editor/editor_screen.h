// What the editor draws each iteration between the frame's begin and end.
#pragma once

#include "editor/editor_state.h"
#include "engine/graphics.h"

constexpr D3DCOLOR EditorTextColour = 0xFF000000;
constexpr int EditorTextX = 20;
constexpr int HelpPromptY = 10;
// A failed save or load stays on the screen, one line under the prompt or the help, until the
// next save or load: started from the desktop, no one reads the standard output.
constexpr int TextLineStep = 20;
constexpr D3DCOLOR FailureTextColour = 0xFFC00000;
// The figure's wheel centre, in screen pixels from the viewport's top right corner, per unit
// of zoom.
constexpr float FigureRightOffset = 120.0f;
constexpr float FigureTopOffset = 360.0f;

struct HelpLine {
    int y;
    const char* text;
};

// The rows 130 and 190 stay empty between the groups.
constexpr HelpLine HelpLines[] = {
    {10, "Help"},
    {30, "F1 - Opens/closes help"},
    {50, "F2 - Shows/hides the character in the upper right"},
    {70, "     corner (Helps to visualize the dimensions)"},
    {90, " 1 - Places the starting place mark"},
    {110, " 2 - Places the \"Lodvik\" (goal)"},
    {150, "CTRL + S - Saves the level in file \"level.lvl\""},
    {170, "CTRL + L - Loads the level from file \"level.lvl\""},
    {210, "Mouse left click - inserts a new line segment"},
    {230, "Holding mouse right button - moves camera around"},
    {250, "Holding right and left button simultaneously - zooms in/out"},
};

// Text, ground, the segment the next click would add, the marks and, when on, the figure.
void DrawEditorScreen(Graphics* graphics, bool rightButtonHeld, EditorState* state);
