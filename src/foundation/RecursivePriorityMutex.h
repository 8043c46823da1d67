#pragma once

#include <pthread.h>

/** A recursive mutex with priority inheritance, as the link's worker threads and
    the logger need. Satisfies BasicLockable, so std::lock_guard / std::unique_lock
    work with it. */
class RecursivePriorityMutex
{
public:
    RecursivePriorityMutex();
    ~RecursivePriorityMutex();

    void lock();
    void unlock();
    bool try_lock();

    /** Tries to take the lock for at most this many milliseconds. */
    bool tryLockFor (int milliseconds);

    RecursivePriorityMutex (const RecursivePriorityMutex&) = delete;
    RecursivePriorityMutex& operator= (const RecursivePriorityMutex&) = delete;

private:
    pthread_mutex_t mutex;
};
