// The pause menu as it stands, and the draw distance.
#include "game/pause_menu.h"

#include "engine3d/geometry.h"
#include "game/game_vars.h"
#include "platform/graphics_device.h"

namespace {

// The far distance of each draw-distance setting: LOW, MEDIUM, HIGH, MAX.
constexpr float FAR_DISTANCES[4] = {10000.0f, 15000.0f, 20000.0f, 30000.0f};
constexpr uint8_t DRAW_HIGH = 2;

}  // namespace

void PauseMenuSetup() {}
void UpdatePauseMenu() {}
void DrawPauseMenu() {}

void ApplyDrawDistance() {
    if (GameVars.DrawDistance >= 4) GameVars.DrawDistance = DRAW_HIGH;
    SetProjection(641.0f, 481.0f, FAR_DISTANCES[GameVars.DrawDistance], 320.0f, 50.0f);
    SetTextureFilter(GameVars.Filtering == 1 ? 1 : 0);
}
