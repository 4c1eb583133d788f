// Filters over the drawing calls of the last presented frame (the draw log must be on).
#pragma once

#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/d3dx9.h"

namespace testsupport {

std::vector<control::DrawCall> FrameCalls(control::DrawCall::Kind kind);
// Texts as drawn: each text is measured and then drawn, and only the drawing counts.
std::vector<control::DrawCall> FrameTexts();
const control::DrawCall* FindText(const std::string& text);
bool HasText(const std::string& text);
// Sprites whose texture file name ends with imageName.
std::vector<control::DrawCall> FrameSprites(const std::string& imageName);
std::vector<control::DrawCall> FrameLines();
// Triangles drawn from vertex buffers.
int FrameTriangles();
// Where the centre texel of a sprite lands on the screen.
D3DXVECTOR2 SpriteCentre(const control::DrawCall& sprite);

}  // namespace testsupport
