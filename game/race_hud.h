// The race's head-up displays: the arcade rules' display and the Grand Prix rules' messages.
// Not drawn yet; the Grand Prix display's demo time-out already ends a demo race.
#pragma once

void DrawRaceHud();
void DrawRaceMessages();
