#pragma once

#include <juce_core/juce_core.h>

/** Passes writes on to a stream it does not own and remembers whether any of
    them failed, so that a writer's failed write is known whatever the writer
    makes of it, and the file stream, outliving the writer, can still be
    asked for its final status. */
class CheckedOutputStream : public juce::OutputStream
{
public:
    /** writesOk is cleared by the first failed write or seek; it outlives
        this stream. */
    CheckedOutputStream (juce::OutputStream& target, bool& writesOk) : destination (target), ok (writesOk) {}

    void flush() override { destination.flush(); }
    bool setPosition (juce::int64 position) override { return note (destination.setPosition (position)); }
    juce::int64 getPosition() override { return destination.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return note (destination.write (data, numBytes)); }

private:
    bool note (bool result)
    {
        ok = ok && result;
        return result;
    }

    juce::OutputStream& destination;
    bool& ok;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedOutputStream)
};
