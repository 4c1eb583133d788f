#include <cstdint>

#include "engine/font.h"
#include "engine/graphics.h"
#include "game/game.h"
#include "world/level.h"

namespace {

constexpr uint32_t Black = 0xFF000000u;
constexpr uint32_t UnselectedColour = 0xFFAAAAAAu;
constexpr uint32_t TitleColour = 0xFF964632u;
constexpr uint32_t White = 0xFFFFFFFFu;

constexpr int FontWeight = 600;
constexpr double TextFontHeight = 16.0;
constexpr double TitleFontHeight = 50.0;
constexpr double SmallFontHeight = 14.0;

constexpr double TitleX = 100.0;
constexpr double TitleY = 50.0;
constexpr double LevelNameStep = 20.0;
constexpr double HelpLineStep = 15.0;
constexpr double VersionRightInset = 210.0;
constexpr double VersionRightOffset = 149.0;
constexpr double VersionBottomInset = 50.0;
constexpr double RunLineStep = 22.0;
constexpr double MessageX = 80.0;
constexpr double MessageY = 150.0;
constexpr double InfoX = 10.0;
constexpr double InfoY = 10.0;

// row is a line number, not an index: row 3 is left out, which leaves a blank line between the
// objective and the keys.
struct HelpLine {
    int row;
    const char* text;
};
constexpr HelpLine HelpLines[] = {
    {0, "Your objective is to get to Lodvik as fast as possible"},
    {1, "without spilling the water. (I.e. without letting the"},
    {2, "bucket touch the ground)"},
    {4, "Arrow key up/down - Move forwards/backwards"},
    {5, "Arrow key left/right - Use hand to stabilize the bicycle"},
    {6, "Space bar - Show a wider view of the level"},
    {7, "Enter - Restart level"},
    {8, "Esc - Quit to menu"},
};

// Cuts toward zero instead of rounding: a height of 14 at scale 1.25 is 17.5 and becomes 17.
int Pixel(double coordinate) { return static_cast<int>(coordinate); }

}  // namespace

void Game::UpdateFonts() {
    float s = GetGraphics()->GetScale();
    // The font heights depend on the scale alone, so an unchanged scale keeps the fonts.
    if (s == fontScale) return;
    delete textFont;
    // Each pointer is cleared at once, so that none dangles if a later new throws.
    textFont = nullptr;
    delete titleFont;
    titleFont = nullptr;
    delete smallFont;
    smallFont = nullptr;
    textFont = new Font("Arial", Pixel(TextFontHeight * s), FontWeight, false);
    titleFont = new Font("Comic sans MS", Pixel(TitleFontHeight * s), FontWeight, false);
    smallFont = new Font("Arial", Pixel(SmallFontHeight * s), FontWeight, false);
    // Stored last, so that fonts left unfinished by an exception do not count as built for this
    // scale.
    fontScale = s;
}

void Game::DrawMenuText() {
    Graphics* graphics = GetGraphics();
    float s = graphics->GetScale();
    float x = s * menuX;
    float y = s * menuY;
    float spacing = s * menuSpacing;
    DrawFormattedText(titleFont, Pixel(TitleX * s), Pixel(TitleY * s), TitleColour, "Vimbrelo");
    if (hasHeader) {
        DrawFormattedText(textFont, Pixel(x), Pixel(y), Black, "%s", header);
        y = y + spacing;
    }
    uint32_t count = static_cast<uint32_t>(items.size());
    switch (menuKind) {
        case LevelSelect: {
            float lineY = y;
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t colour = static_cast<int32_t>(i) == selection ? Black : UnselectedColour;
                DrawFormattedText(textFont, Pixel(x), Pixel(lineY), colour, "%s", items[i].label);
                // Names lie close together; "Back" stands a full line below the last one.
                if (i + 2 < count) {
                    lineY = static_cast<float>(lineY + LevelNameStep * s);
                } else {
                    lineY = lineY + spacing;
                }
            }
            if (levelNotice[0] != '\0') {
                DrawFormattedText(textFont, Pixel(x), Pixel(lineY), Black, "%s", levelNotice);
            }
            break;
        }
        case Help: {
            float step = static_cast<float>(HelpLineStep * s);
            for (const HelpLine& line : HelpLines) {
                DrawFormattedText(textFont, Pixel(x), Pixel(y + line.row * step), Black, "%s",
                                  line.text);
            }
            break;
        }
        case MainMenu:
            for (uint32_t i = 0; i < count; ++i) {
                uint32_t colour = static_cast<int32_t>(i) == selection ? Black : UnselectedColour;
                DrawFormattedText(textFont, Pixel(x), Pixel(static_cast<float>(i) * spacing + y),
                                  colour, "%s", items[i].label);
            }
            break;
    }
    float width = static_cast<float>(graphics->GetWidth());
    float height = static_cast<float>(graphics->GetHeight());
    float versionLeft = static_cast<float>(width - VersionRightInset * s);
    float versionTop = static_cast<float>(height - VersionBottomInset * s);
    DrawFormattedText(smallFont, Pixel(versionLeft + VersionRightOffset * s), Pixel(versionTop),
                      White, "v. 1.0");
}

void Game::DrawRunText() {
    float s = GetGraphics()->GetScale();
    float line = static_cast<float>(RunLineStep * s);
    int messageX = Pixel(MessageX * s);
    double messageY = MessageY * s;
    if (crashed) {
        DrawFormattedText(textFont, messageX, Pixel(messageY), Black,
                          "Too bad! Press ENTER to play again");
        DrawFormattedText(textFont, messageX, Pixel(messageY + line), Black,
                          "or ESC to return to menu.");
    } else if (finished && newBest) {
        DrawFormattedText(textFont, messageX, Pixel(messageY), Black,
                          "Awesome! You made a new high score!");
        DrawFormattedText(textFont, messageX, Pixel(messageY + 2 * line), Black,
                          "Press ENTER to play again or ESC");
        DrawFormattedText(textFont, messageX, Pixel(messageY + 3 * line), Black,
                          "to return to menu.");
        if (bestTimeUnsaved) {
            DrawFormattedText(textFont, messageX, Pixel(messageY + 4 * line), Black,
                              "The new high score could not be saved.");
        }
    } else if (finished) {
        DrawFormattedText(textFont, messageX, Pixel(messageY), Black,
                          "Congratulations! Press ENTER to play again");
        DrawFormattedText(textFont, messageX, Pixel(messageY + line), Black,
                          "or ESC to return to menu.");
    }

    int infoX = Pixel(InfoX * s);
    double infoY = InfoY * s;
    int32_t elapsed = RunHundredths();
    DrawFormattedText(textFont, infoX, Pixel(infoY + line), Black, "Elapsed time: %02d:%02d.%02d",
                      elapsed / 100 / 60, (elapsed / 100) % 60, elapsed % 100);
    int32_t best = level->GetBestTime();
    if (best < 0) {
        DrawFormattedText(textFont, infoX, Pixel(infoY + 2 * line), Black, "Best time: --:--.--");
    } else {
        DrawFormattedText(textFont, infoX, Pixel(infoY + 2 * line), Black,
                          "Best time: %02d:%02d.%02d", best / 100 / 60, (best / 100) % 60,
                          best % 100);
    }

    int64_t sinceMeasure = gameTime - fpsWindowStart;
    if (sinceMeasure >= 1000) {
        // Wrapping arithmetic: the product is a 32-bit value by design.
        int32_t frames = static_cast<int32_t>(static_cast<uint32_t>(frameCount) * 1000u);
        int32_t period = static_cast<int32_t>(sinceMeasure);
        // A period past the 32-bit range wraps; such a measurement is dropped.
        if (period >= 1000) {
            fps = static_cast<float>(static_cast<double>(frames) / static_cast<double>(period));
        }
        fpsWindowStart = gameTime;
        frameCount = 0;
    }
    DrawFormattedText(textFont, infoX, Pixel(infoY), Black, "Frames per second: %d",
                      static_cast<int>(fps));
}
