#include "device/link/SendEvent.h"

SendEvent::SendEvent() : id (juce::Uuid::null()) {}

void SendEvent::reset()
{
    action = nullptr;
    id = juce::Uuid();
    name.clear();
    signatureVersion = 0;
}
