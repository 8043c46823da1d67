/*
 * Assigns a poll entry field by field, since atomics cannot be copied implicitly; the copy shares
 * the source's inFlight flag.
 */
#include "device/link/PollEntry.h"

PollEntry& PollEntry::operator= (const PollEntry& other)
{
    if (this == &other)
        return *this;
    inFlight = other.inFlight;
    poll = other.poll;
    group = other.group;
    parameter = other.parameter;
    pendingSet.store (other.pendingSet.load());
    pendingSince.store (other.pendingSince.load());
    pendingValue = other.pendingValue;
    return *this;
}
