/*
 * Picks calls out of the last presented frame's log by kind, text or texture file, so that tests
 * can ask what was drawn. Each query walks the log afresh from the start, so results keep drawing
 * order. A frame must have been presented first.
 */
#include "support/draw_log.h"

namespace testsupport {

namespace {

// With DT_CALCRECT set, the text call only computes a rectangle and draws nothing.
bool IsDrawnText(const control::DrawCall& call) {
    return call.kind == control::DrawCall::Text && (call.format & DT_CALCRECT) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length test comes first because the subtraction would wrap round for a text shorter than
    // the ending.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

std::vector<control::DrawCall> FrameCalls(control::DrawCall::Kind kind) {
    std::vector<control::DrawCall> calls;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (call.kind == kind) calls.push_back(call);
    }
    return calls;
}

std::vector<control::DrawCall> FrameTexts() {
    std::vector<control::DrawCall> texts;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (IsDrawnText(call)) texts.push_back(call);
    }
    return texts;
}

// Returns the address of the first match in the log, not a copy, so use it before the log changes.
const control::DrawCall* FindText(const std::string& text) {
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (IsDrawnText(call) && call.text == text) return &call;
    }
    return nullptr;
}

bool HasText(const std::string& text) { return FindText(text) != nullptr; }

std::vector<control::DrawCall> FrameSprites(const std::string& imageName) {
    std::vector<control::DrawCall> sprites;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (call.kind == control::DrawCall::Sprite && EndsWith(call.textureFile, imageName)) {
            sprites.push_back(call);
        }
    }
    return sprites;
}

std::vector<control::DrawCall> FrameLines() { return FrameCalls(control::DrawCall::Line); }

int FrameTriangles() {
    int triangles = 0;
    for (const control::DrawCall& call : control::LastFrameLog()) {
        if (call.kind == control::DrawCall::Primitive) {
            triangles += static_cast<int>(call.primitiveCount);
        }
    }
    return triangles;
}

D3DXVECTOR2 SpriteCentre(const control::DrawCall& sprite) {
    // Rotation turns about this point and so does not enter: translation (20, 14) and centre (6,
    // 6) give (26, 20).
    return D3DXVECTOR2(sprite.translation.x + sprite.centre.x,
                       sprite.translation.y + sprite.centre.y);
}

}  // namespace testsupport
