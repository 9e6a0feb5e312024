// The in-race page runner and the sequencers of the pages between sessions: the intros, the
// result sequences, the banners and the loading page. The pages are not drawn yet: each page
// runs at once and says what it shows through the debug output, as if the player had let it go.
#pragma once

#include <cstdint>

// Page modes: a plain page, one with the prompt panel, one that ends once it has faded in.
enum : int32_t { PAGE_PLAIN = 0, PAGE_PROMPT = 1, PAGE_LOADING = 2 };

// Runs one page; returns when it has ended.
void RunInRaceScreen(void (*draw)(), int32_t mode);

// The sequencers: the session intros (StartSession) and the result sequences (EndSession).
void ShowSingleRaceIntro();
void ShowLadderIntro();
void ShowChampionshipIntro();
void ShowRaceResult();
void ShowChampionshipResults();
void ShowLadderResults();

// Page callbacks: the banners and the loading page.
void ChampionshipBanner();
void ChampionshipAbandonedBanner();
void RaceAbandonedBanner();
void LadderCompletedBanner();
void DrawLoadingPage();
