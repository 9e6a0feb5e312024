// The sequences of pages around a session: the intro StartSession shows before it and the
// results EndSession shows after it, page after page of the in-race page runner.
#pragma once

// The session intros: the single race's title page or its grid, the ladder's grid, the
// championship's title page or its grid.
void ShowSingleRaceIntro();
void ShowLadderIntro();
void ShowChampionshipIntro();
// The result sequences: the race's message and classification, a championship round's
// classification and standings, a ladder round's; each puts the classification through the
// debug output first.
void ShowRaceResult();
void ShowChampionshipResults();
void ShowLadderResults();
