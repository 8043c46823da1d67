/*
 * Routes parsed frames and link statuses to the owner's callbacks; an open or close request also
 * becomes pending here.
 */
#include "device/link/NuvraComm.h"

#include <mutex>

NuvraComm::NuvraComm (CommType type) : commType (type)
{
    parser.frameCallback = [this] (const uint8_t* payload, uint16_t length, uint8_t sequence)
    { deliverPacket (payload, length, sequence); };
}

void NuvraComm::deliverPacket (const uint8_t* payload, uint16_t length, uint8_t sequence)
{
    if (packetCallback)
        packetCallback (payload, length, sequence);
}

void NuvraComm::setProcessingStatus (NuvraCommStatus status, uint16_t detail)
{
    std::lock_guard<RecursivePriorityMutex> lock (statusLock);

    if ((int)status == pendingRequest.load())
        return;

    // Runs under statusLock and before the store below, so getCurrentStatus() still gives the old
    // status inside the callback.
    if (statusCallback)
        statusCallback (status, detail);

    if (status == NuvraCommStatus::openRequested || status == NuvraCommStatus::closeRequested)
    {
        pendingRequest = (int)status;
        currentStatus = (int)status;
    }
    else if (status != NuvraCommStatus::timedOut)
    {
        // timedOut never gets here, so a time-out leaves the stored status unchanged.
        currentStatus = (int)status;
    }
}
