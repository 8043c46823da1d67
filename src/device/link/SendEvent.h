#pragma once

#include "device/link/SendQueueAction.h"

#include <juce_core/juce_core.h>

#include <functional>

/** One entry of the link's send queue: a named callable that writes one message
    when performed and is told the outcome afterwards. An all-zero id means the
    slot holds no event. */
struct SendEvent
{
    using Action = std::function<void (SendQueueAction)>;

    /** An empty slot: no action, the all-zero id, no name. */
    SendEvent();

    /** Drops the action and name, draws a new id and clears the signature
        version; resetAfterCompletion is left as it is. */
    void reset();

    /** A fresh id, never the empty slot's and never one given before in
        this process. Any thread. */
    static juce::Uuid newId();

    /** The empty slot's id (all zero bytes). */
    bool hasId() const { return ! id.isNull(); }

    Action action;
    juce::Uuid id;
    juce::String name;
    bool resetAfterCompletion = false;
    int signatureVersion = 0;
};
