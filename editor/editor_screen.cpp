#include "editor/editor_screen.h"

#include <iterator>

#include "editor/editor_controls.h"
#include "engine/font.h"

void DrawEditorScreen(Graphics* graphics, bool rightButtonHeld, EditorState* state) {
    if (state->showHelp) {
        for (const HelpLine& line : HelpLines) {
            DrawFormattedText(state->helpFont, EditorTextX, line.y, EditorTextColour, "%s",
                              line.text);
        }
    } else {
        DrawFormattedText(state->helpFont, EditorTextX, HelpPromptY, EditorTextColour,
                          "Press F1 for help");
    }

    // Drawn after the text, so the ground covers it where they meet.
    state->editorLevel.Draw();

    // The segment that a left click would add, mapped with this frame's camera.
    if (state->cursorInside && !rightButtonHeld) {
        state->editorLevel.DrawPreviewSegment(CursorWorldPoint(*graphics, *state));
    }

    state->editorLevel.DrawStart();
    state->editorLevel.DrawGoal();

    if (state->showFigure) {
        // Anchored to the top right corner and scaled about it, whatever the view does.
        const float w = static_cast<float>(graphics->GetWidth());
        const float z = graphics->GetZoom();
        state->previewWheel->pos =
            graphics->ScreenToWorld(Vec2(w - FigureRightOffset * z, FigureTopOffset * z));
        state->previewRider->Draw();
    }

    // Last, so that no ground covers it.
    const char* failure = state->editorLevel.failure;
    if (failure[0] != '\0') {
        const int above = state->showHelp ? std::end(HelpLines)[-1].y : HelpPromptY;
        DrawFormattedText(state->helpFont, EditorTextX, above + TextLineStep, FailureTextColour,
                          "%s", failure);
    }
}
