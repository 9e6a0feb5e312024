// The commentary's phrase-queue tick as the sound timer reaches it.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the sound timer steps the phrase queue.
extern std::atomic<uint8_t> SpeechQueueTickOn;

// One step of the phrase queue (sound timer's thread).
void CommentaryTick();

// Empties the phrase queue; a phrase already playing goes on to its end.
void ClearPhraseQueue();
