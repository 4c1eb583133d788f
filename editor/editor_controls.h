// The editor's keys and mouse: editing the level, moving and zooming the view, the help and
// figure switches, saving and loading.
#pragma once

#include "editor/editor_state.h"
#include "engine/graphics.h"
#include "engine/keyboard.h"
#include "engine/mouse.h"

// Mouse buttons as the mouse numbers them.
constexpr int LeftButton = 0;
constexpr int RightButton = 1;
constexpr int MiddleButton = 2;

// The one level file the editor saves and loads.
constexpr char EditorLevelPath[] = "levels\\level.lvl";

// The arrows move the view by this many screen pixels per second at an 800-pixel-wide viewport.
constexpr float KeyPanSpeed = 1000.0f;
// Applied once per iteration while a numpad key is held.
constexpr float KeyZoomFactor = 1.001f;
// Screen pixels per unit of mouse motion while the right button pans.
constexpr float MousePanFactor = 2.0f;
// Share of the zoom per unit of vertical motion while both buttons are held.
constexpr float MouseZoomRate = 0.01f;
// Keeps z within the user zoom's bounds and hands it to the graphics object.
void SetEditorZoom(Graphics* graphics, float z);
// The world point under the cursor with the graphics object's camera and zoom of this moment.
Vec2 CursorWorldPoint(const Graphics& graphics, const EditorState& state);
// Right after the keyboard's poll, in this order: F1 and F2, arrows, numpad zoom, Backspace,
// the marks, Ctrl+S and Ctrl+L.
void ApplyKeyControls(const Keyboard& keyboard, Graphics* graphics, EditorState* state);
// Right after the mouse's poll: zoom or pan with the right button, a point per left click,
// a line for the middle button.
void ApplyMouseControls(const Mouse& mouse, Graphics* graphics, EditorState* state);
