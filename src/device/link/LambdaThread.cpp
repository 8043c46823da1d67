/*
 * Repeats callable until exit is requested; destruction gives the current call 5000 ms to return.
 */
#include "device/link/LambdaThread.h"

LambdaThread::~LambdaThread()
{
    stopThread (5000);
}

void LambdaThread::run()
{
    if (!callable)
        return;

    while (!threadShouldExit())
        callable();
}
