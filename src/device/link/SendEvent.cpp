#include "device/link/SendEvent.h"

#include <atomic>

SendEvent::SendEvent() : id (juce::Uuid::null()) {}

void SendEvent::reset()
{
    action = nullptr;
    id = newId();
    name.clear();
    signatureVersion = 0;
}

juce::Uuid SendEvent::newId()
{
    // Every queued command draws one: a count makes it unique within the
    // process and a random half drawn once keeps it apart from other runs,
    // so that drawing it reads no clock and seeds no generator.
    static const juce::int64 salt = juce::Random().nextInt64();
    static std::atomic<juce::uint64> count { 0 };
    const auto n = ++count; // never 0, so never the empty slot's id

    juce::uint8 bytes[16];
    for (int i = 0; i < 8; ++i)
    {
        bytes[i] = (juce::uint8) ((juce::uint64) salt >> (8 * i));
        bytes[8 + i] = (juce::uint8) (n >> (8 * (7 - i)));
    }
    return juce::Uuid (bytes);
}
