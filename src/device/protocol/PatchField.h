#pragma once

#include "device/protocol/eAudioEngineField.h"
#include "foundation/ValueTreeWrapper.h"

#include <functional>

/** One mapped sound-engine field as it lives in one state record: its
    address, the patch record and property that hold it, that record's
    callback member for it, and whether a patch read fills it and an edit
    sends it. */
struct PatchField
{
    eAudioEngineField field;
    ValueTreeWrapper* record;
    const juce::Identifier* property;
    std::function<void (juce::uint8)>* callback;
    bool read;
    bool written;
};
