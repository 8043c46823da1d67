/*
 * Answers written packets in order from its own thread, through a queue shared under lock. write()
 * stores a packet, and run() builds the reply and delivers it with the request's sequence number.
 */
#include "support/LoopbackTransport.h"

LoopbackTransport::LoopbackTransport (CommType kind) : NuvraComm (kind)
{
    currentStatus = 3; // open
    thread = std::thread ([this] { run(); });
}

LoopbackTransport::~LoopbackTransport()
{
    {
        // Set under lock so run() cannot miss it between its check and its wait. Packets still
        // queued are dropped.
        std::lock_guard<std::mutex> l (lock);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

bool LoopbackTransport::isOutputAvailable()
{
    std::lock_guard<std::mutex> l (lock);
    return ! awaitingResponse;
}

void LoopbackTransport::setResponseReceived (uint8_t)
{
    std::lock_guard<std::mutex> l (lock);
    awaitingResponse = false;
}

void LoopbackTransport::write (const uint8_t* payload, uint16_t length, uint8_t sequence, bool responseExpected,
                               CommsSignatureVersion)
{
    {
        std::lock_guard<std::mutex> l (lock);
        awaitingResponse = responseExpected;
        // Copies the payload, since it is used after write() returns.
        pending.emplace_back (sequence, std::vector<uint8_t> (payload, payload + length));
    }
    wake.notify_one();
}

void LoopbackTransport::run()
{
    for (;;)
    {
        std::pair<uint8_t, std::vector<uint8_t>> request;
        {
            std::unique_lock<std::mutex> l (lock);
            wake.wait (l, [this] { return stopping || ! pending.empty(); });
            if (stopping)
                return;
            request = std::move (pending.front());
            pending.pop_front();
        }

        const auto& message = request.second;
        std::vector<uint8_t> answer;
        // Such a message has its first four bytes echoed: { 2, 3, 0, 12 } gives { 2, 3, 0, 12, 1
        // }. Others, shorter ones included, get { 1, 0, 0 }.
        if (message.size() >= 4 && message[0] == 2)
        {
            answer.assign (message.begin(), message.begin() + 4);
            if (message[1] == 1 && message[2] == 0 && message[3] == 1)
                answer.insert (answer.end(), { 1, 0, 0, 0x04, 0x08 }); // system information
            else
                answer.push_back (1);
        }
        else
        {
            answer = { 1, 0, 0 };
        }
        // Called without lock, because std::mutex is not recursive and a nested write() would
        // deadlock.
        deliverPacket (answer.data(), (uint16_t) answer.size(), request.first);
    }
}
