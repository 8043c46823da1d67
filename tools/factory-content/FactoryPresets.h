#pragma once

#include "FactoryFile.h"

#include "device/state/LumoMode.h"

#include <vector>

/** A factory preset as the songs refer to it. */
struct FactoryPresetRef
{
    LumoMode::ModeId part = LumoMode::Invalid;
    juce::String name;
    juce::String fileName;
};

/** The factory presets, two sounds for each part: writes their files into
    files and returns what the songs need to refer to them, in the order
    Drums, Bass, Chords, Lead (two each). */
std::vector<FactoryPresetRef> makeFactoryPresets (const FactoryStaging& staging, FactoryFiles& files);

/** The one of the references with that name; stops the tool when none has it. */
const FactoryPresetRef& findPreset (const std::vector<FactoryPresetRef>& presets, const juce::String& name);
