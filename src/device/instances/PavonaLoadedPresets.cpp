/*
 * Builds the tree that holds the loaded preset names, one list per part with its slots already in
 * place, and maps a mode to the identifier of the list that belongs to it.
 */
#include "device/instances/PavonaLoadedPresets.h"

#include "device/state/LumoMode.h"

const juce::Identifier PavonaLoadedPresets::PavonaLoadedPresetsId ("PavonaLoadedPresets");
const juce::Identifier PavonaLoadedPresets::DrumLoadedPresetsId ("DrumLoadedPresets");
const juce::Identifier PavonaLoadedPresets::BassLoadedPresetsId ("BassLoadedPresets");
const juce::Identifier PavonaLoadedPresets::ChordLoadedPresetsId ("ChordLoadedPresets");
const juce::Identifier PavonaLoadedPresets::LeadLoadedPresetsId ("LeadLoadedPresets");
const juce::Identifier PavonaLoadedPresets::LoadedPresetId ("LoadedPreset");
const juce::Identifier PavonaLoadedPresets::PresetFilenamePropertyId ("PresetFilenameProperty");

const juce::Identifier& PavonaLoadedPresets::getListId (int modeId)
{
    switch (modeId)
    {
        case LumoMode::Bass:
            return BassLoadedPresetsId;
        case LumoMode::Chords:
            return ChordLoadedPresetsId;
        case LumoMode::Lead:
            return LeadLoadedPresetsId;
        default:
            return DrumLoadedPresetsId;
    }
}

void PavonaLoadedPresets::initValueTree()
{
    // The order here fixes the order of the lists in the tree, Drum first.
    for (const auto* listId :
         { &DrumLoadedPresetsId, &BassLoadedPresetsId, &ChordLoadedPresetsId, &LeadLoadedPresetsId })
    {
        juce::ValueTree list (*listId);
        // Every slot exists from the start, so an index from 0 to 7 finds a child. A new slot has
        // no file name property yet, and the null undo manager keeps this setup out of any undo
        // history.
        for (int slot = 0; slot < numSlots; ++slot)
            list.appendChild (juce::ValueTree (LoadedPresetId), nullptr);
        valueTree.appendChild (list, nullptr);
    }
}
