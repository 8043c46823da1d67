/*
 * Passes locking straight to one pthread mutex set up in the constructor; a thread that locks it
 * again must unlock it as often before another can enter.
 */
#include "foundation/RecursivePriorityMutex.h"

#include <cerrno>
#include <ctime>

RecursivePriorityMutex::RecursivePriorityMutex()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init (&attr);
    pthread_mutexattr_settype (&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol (&attr, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init (&mutex, &attr);
    pthread_mutexattr_destroy (&attr);
}

RecursivePriorityMutex::~RecursivePriorityMutex()
{
    pthread_mutex_destroy (&mutex);
}

void RecursivePriorityMutex::lock()
{
    pthread_mutex_lock (&mutex);
}

void RecursivePriorityMutex::unlock()
{
    pthread_mutex_unlock (&mutex);
}

bool RecursivePriorityMutex::try_lock()
{
    return pthread_mutex_trylock (&mutex) == 0;
}

bool RecursivePriorityMutex::tryLockFor (int milliseconds)
{
    timespec deadline {};
    clock_gettime (CLOCK_REALTIME, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (long) (milliseconds % 1000) * 1000000L;
    // tv_nsec must stay below one second: 1500 ms from 10 s 700000000 ns gives 11 s 1200000000 ns,
    // carried to 12 s 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }

    int result;
    // The deadline is absolute, so a repeat does not lengthen the wait.
    do
        result = pthread_mutex_timedlock (&mutex, &deadline);
    while (result == EINTR);
    return result == 0;
}
