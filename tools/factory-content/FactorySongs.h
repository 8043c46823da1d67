#pragma once

#include "FactoryPresets.h"

/** The factory songs, each with a recorded loop on every part, and the
    default song "Pavona.defaultsong"; their cover pictures are named by the
    cover file names given (in song order: the two factory songs, then the
    default song). */
void makeFactorySongs (const FactoryStaging& staging, const std::vector<FactoryPresetRef>& presets,
                       const juce::StringArray& coverFileNames, FactoryFiles& files);
