/*
 * Forwards timer ticks to callable and stops them before callable is destroyed.
 */
#include "device/link/LambdaHiResTimer.h"

LambdaHiResTimer::~LambdaHiResTimer()
{
    stopTimer();
}

void LambdaHiResTimer::hiResTimerCallback()
{
    if (callable)
        callable();
}
