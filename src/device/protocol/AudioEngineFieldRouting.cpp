/*
 * Maps sound-engine addresses to parts and parts back to block bases, as stateless lookups by
 * fixed address ranges.
 */
#include "device/protocol/AudioEngineFieldRouting.h"

LumoMode::ModeId AudioEngineFieldRouting::routeToPart (juce::uint16 field)
{
    // The cast wraps an address below the base to a large number, so one comparison checks both
    // ends: 0x0fff gives 0xffff, above 0xdc.
    if ((juce::uint16) (field - kAudioEngineKitBase) <= kitLast - kAudioEngineKitBase)
        return LumoMode::Drums;

    // Clearing the low seven bits leaves the block base: 0x207f becomes 0x2000, while 0x2080 stays
    // as it is and matches no case.
    switch (field & 0xff80)
    {
        case kAudioEngineBassBase:
            return LumoMode::Bass;
        case kAudioEngineChordsBase:
            return LumoMode::Chords;
        case kAudioEngineLeadBase:
            return LumoMode::Lead;
        default:
            break;
    }

    if (field >= kAudioEngineMixerBase && field <= mixerLast)
        return LumoMode::Mixer;

    return LumoMode::Invalid;
}

juce::uint16 AudioEngineFieldRouting::blockBase (int part)
{
    switch (part)
    {
        case LumoMode::Drums:
            return kAudioEngineKitBase;
        case LumoMode::Bass:
            return kAudioEngineBassBase;
        case LumoMode::Chords:
            return kAudioEngineChordsBase;
        case LumoMode::Lead:
            return kAudioEngineLeadBase;
        case LumoMode::Mixer:
            return kAudioEngineMixerBase;
        default:
            return 0;
    }
}
