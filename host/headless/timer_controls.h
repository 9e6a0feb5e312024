// The timers' controls for tests: a manual timer run by hand, a timer's period, timers that cannot
// be started, the timer threads still alive.
#pragma once

#include "host/timer.h"

namespace host {

// Manual mode: runs the timer's callback once on the caller's thread. False for an unknown id.
bool RunTimerOnce(TimerId id);

// The period a running timer was started with, in milliseconds; 0 for an unknown id.
uint32_t TimerPeriodMs(TimerId id);

// The next StartTimer calls fail (true) or work again (false).
void FailTimerStarts(bool fail);

// Timer threads started and not yet ended (those of stopped timers included until they end).
int LiveTimerThreads();

}  // namespace host
