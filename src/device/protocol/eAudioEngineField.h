#pragma once

#include <juce_core/juce_core.h>

/** The address of one one-byte setting of the instrument's sound engine: the
    base of its block plus its index in the block. Travels high byte first as
    the parameter of a kGroupAudioEngine command. */
enum eAudioEngineField : juce::uint16
{
    kAudioEngineUpdateSynthPatch = 0x0001,
    kAudioEngineKitBase = 0x1000,
    kAudioEngineBassBase = 0x2000,
    kAudioEngineChordsBase = 0x3000,
    kAudioEngineLeadBase = 0x4000,
    kAudioEngineMixerBase = 0x5000
};
