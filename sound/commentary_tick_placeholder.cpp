// The phrase-queue tick until the commentary is built: the queue is never switched on.
#include "sound/commentary_tick.h"

std::atomic<uint8_t> SpeechQueueTickOn{0};

void CommentaryTick() {}

void ClearPhraseQueue() {}
