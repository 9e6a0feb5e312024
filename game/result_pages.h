// The result and standings pages (page callbacks of the page runner). Not drawn yet: each says
// what it shows through the debug output.
#pragma once

void ShowRaceClassification();
void ShowVersusResult();
void ShowDriverStandings();
void ShowConstructorsStandings();
void ShowCreditsTitle();
