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
// Set while the race stands paused: the message line's count and the panel timer wait.
extern uint8_t HudPaused;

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

// The gap at the last timing line the car behind has crossed: the car ahead's crossing time
// minus the car behind's, in ms; 0 when either car has no time for that line.
int32_t LineGap(int32_t behind, int32_t ahead);
// The same at timing line `line` (1 to 3) of lap `lap` of the car behind.
int32_t LineGapAt(int32_t behind, int32_t ahead, int32_t line, int32_t lap);

// The fuel, 16.16, below which a car is short for the race: `litres` / laps, a race of no laps
// counting as one.
int32_t FuelPerLap(int32_t litres);
