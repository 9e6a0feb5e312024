// The Grand Prix display's message panels in the bottom band: the eight panels the race rotates
// through with their scheduler, the duel panel, and the time-left, fuel and in-pits panels.
#pragma once

#include <cstdint>

using HudPanelDraw = void (*)();

// The panel on show, the frames it stays, the next panel of the cycle and the viewed car's
// position seen while the last panel was shown.
extern HudPanelDraw HudPanel;
extern uint32_t HudPanelTimer;
extern int16_t HudPanelIndex;
extern int32_t HudLastPosition;

void HudPanelLapTimes();
void HudPanelLapsLeft();
void HudPanelTimeLeft();
void HudPanelClassification();
void HudPanelNearest();
void HudPanelLeader();
void HudPanelRival();
void HudPanelFastestLap();
void HudPanelFuel();
void HudPanelInPits();
// The duel of two cars: the gap between them at the last line and at the line before.
void HudPanelVersus(int32_t behind, int32_t ahead);

// Once per frame in the race session: keeps the panel on show for its time, then picks the next.
void RotateHudPanels();
// The practice and qualifying board: the viewed car's lap and splits against the session's best.
void DrawTimingBoard();
// The panel number 0 to 7 the scheduler picks next from candidate c (the adjustment chain).
int32_t AdjustHudPanel(int32_t c);
// Whether the viewed car is in the pit lane.
bool ViewedCarInPits();
// At each session start and after the pause: the lap-times panel.
void SelectLapTimesPanel();
