#include "editor/editor_controls.h"

#include <algorithm>
#include <cstdio>

#include "platform/dinput.h"

namespace {

// Acts in the first iteration that sees the key down; an iteration that sees it up re-arms it.
bool Edge(bool down, bool* latch) {
    if (!down) {
        *latch = false;
        return false;
    }
    if (*latch) return false;
    *latch = true;
    return true;
}

}  // namespace

void SetEditorZoom(Graphics* graphics, float z) {
    graphics->SetZoom(std::clamp(z, MinUserZoom, MaxUserZoom));
}

Vec2 CursorWorldPoint(const Graphics& graphics, const EditorState& state) {
    return graphics.ScreenToWorld(
        Vec2(static_cast<float>(state.cursorPos.x), static_cast<float>(state.cursorPos.y)));
}

void ApplyKeyControls(const Keyboard& keyboard, Graphics* graphics, EditorState* state) {
    // Taken before the zoom keys act, so that it is this iteration's speed throughout.
    state->panSpeed = KeyPanSpeed / graphics->GetZoom();

    if (Edge(keyboard.IsKeyDown(DIK_F1), &state->f1Latch)) state->showHelp = !state->showHelp;
    if (Edge(keyboard.IsKeyDown(DIK_F2), &state->f2Latch)) {
        state->showFigure = !state->showFigure;
    }

    const float pan = state->panSpeed * state->timeStep;
    if (keyboard.IsKeyDown(DIK_LEFT)) state->viewCentre.x -= pan;
    if (keyboard.IsKeyDown(DIK_RIGHT)) state->viewCentre.x += pan;
    if (keyboard.IsKeyDown(DIK_UP)) state->viewCentre.y -= pan;
    if (keyboard.IsKeyDown(DIK_DOWN)) state->viewCentre.y += pan;

    if (keyboard.IsKeyDown(DIK_ADD)) SetEditorZoom(graphics, graphics->GetZoom() * KeyZoomFactor);
    if (keyboard.IsKeyDown(DIK_SUBTRACT)) {
        SetEditorZoom(graphics, graphics->GetZoom() / KeyZoomFactor);
    }

    // The terrain keeps its buffers: the level draws only the segments it still has.
    if (Edge(keyboard.IsKeyDown(DIK_BACK), &state->backspaceLatch)) {
        state->editorLevel.RemoveLastPoint();
    }

    if (keyboard.IsKeyDown(DIK_1)) {
        if (state->cursorInside) state->editorLevel.SetStart(CursorWorldPoint(*graphics, *state));
    } else if (keyboard.IsKeyDown(DIK_2)) {
        if (state->cursorInside) state->editorLevel.SetGoal(CursorWorldPoint(*graphics, *state));
    }

    if (keyboard.IsKeyDown(DIK_LCONTROL) || keyboard.IsKeyDown(DIK_RCONTROL)) {
        if (Edge(keyboard.IsKeyDown(DIK_S), &state->saveLatch)) {
            state->editorLevel.Save(EditorLevelPath);
        }
        if (Edge(keyboard.IsKeyDown(DIK_L), &state->loadLatch)) {
            state->editorLevel.Load(EditorLevelPath);
        }
    } else {
        state->saveLatch = false;
        state->loadLatch = false;
    }
}

void ApplyMouseControls(const Mouse& mouse, Graphics* graphics, EditorState* state) {
    const float dx = static_cast<float>(mouse.GetDeltaX());
    const float dy = static_cast<float>(mouse.GetDeltaY());

    if (mouse.IsButtonDown(RightButton)) {
        const float z = graphics->GetZoom();
        if (mouse.IsButtonDown(LeftButton)) {
            // A pull of 100 units or more away from the user would turn the zoom to zero or
            // below; such a step is dropped.
            if (1.0f + MouseZoomRate * dy > 0.0f) {
                SetEditorZoom(graphics, z + z * MouseZoomRate * dy);
            }
        } else {
            const float f = MousePanFactor / z;
            state->viewCentre.x += dx * f;
            state->viewCentre.y += dy * f;
        }
    }

    if (mouse.WasButtonPressed(LeftButton) && !mouse.IsButtonDown(RightButton) &&
        state->cursorInside) {
        Level& level = state->editorLevel;
        level.AddPoint(CursorWorldPoint(*graphics, *state));
        if (level.pointCount >= 2) {
            level.ReleaseGeometry();
            level.BuildGeometry();
        }
    }

    if (mouse.WasButtonPressed(MiddleButton)) {
        std::printf("Middle button pressed\n");
    } else if (mouse.WasButtonReleased(MiddleButton)) {
        std::printf("Middle button released\n");
    }
}
