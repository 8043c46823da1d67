#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** The 16-bit frames of one sample slot, shared by reference count so that a
    buffer the engine still plays outlives its replacement. */
class RefCountedBuffer16 : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RefCountedBuffer16>;

    explicit RefCountedBuffer16 (uint32_t numFrames)
        : data (new int16_t[numFrames > 0 ? numFrames : 1]()), length (numFrames)
    {
    }

    /** Frames left unset, for a caller that writes every one of them. */
    struct Unset
    {
    };

    RefCountedBuffer16 (uint32_t numFrames, Unset)
        : data (new int16_t[numFrames > 0 ? numFrames : 1]), length (numFrames)
    {
        if (numFrames == 0)
            data[0] = 0;
    }

    std::unique_ptr<int16_t[]> data;
    uint32_t length;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefCountedBuffer16)
};
