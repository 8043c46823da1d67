#pragma once

#include "FactoryFile.h"

/** The cover pictures, drawn here: writes them into files and returns their
    file names, in the order the songs take them (the two factory songs, then
    the default song). */
juce::StringArray makeFactoryCovers (const FactoryStaging& staging, FactoryFiles& files);

/** The factory sample pool "NuvrasolBasic": one sample set of synthesised
    tine sounds, its sample files and its ".sampleset" file. */
void makeFactorySamplePool (const FactoryStaging& staging, FactoryFiles& files);
