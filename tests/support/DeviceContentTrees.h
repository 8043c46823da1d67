#pragma once

#include "content/library/PresetLibrary.h"
#include "content/library/SongLibrary.h"
#include "content/records/TuningLibrary.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/RuntimeRootProperties.h"

#include <BinaryData.h>
#include <juce_data_structures/juce_data_structures.h>

/** Test support: the runtime trees a device instance prepares before its
    content parts start. */
namespace DeviceContentTrees
{
/** The built-in tunings as the application carries them; invalid when they
    do not parse. */
inline juce::ValueTree builtInTunings()
{
    const auto xml = juce::parseXML (
        juce::String::fromUTF8 ((const char*) BinaryData::TuningLibrary_xml, (int) BinaryData::TuningLibrary_xmlSize));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

/** The libraries made below a device's runtime tree: songs, presets and
    tunings holding the built-in ones. */
inline void addLibraries (const juce::ValueTree& runtime)
{
    SongLibrary songs;
    songs.wrapOrCreate (runtime);
    PresetLibrary presets;
    presets.wrapOrCreate (runtime);
    TuningLibrary tunings;
    tunings.wrapOrCreate (runtime);
    tunings.import (builtInTunings());
}

/** A device's runtime tree below the runtime root with the instrument's
    state, the link's connection status and the libraries. */
struct Device
{
    juce::ValueTree runtimeRoot { RuntimeRootProperties::RuntimeRootPropertiesId };
    juce::ValueTree runtime { "PavonaType" };
    LumoDeviceProperties state { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties comm;
    SongLibrary songs;

    explicit Device (bool connected)
    {
        runtimeRoot.appendChild (runtime, nullptr);
        state.wrapOrCreate (runtime);
        comm.wrapOrCreate (runtime);
        comm.setConnectionStatus (connected ? CommProperties::Connected : CommProperties::NotConnected, true);
        addLibraries (runtime);
        songs.wrap (runtime);
    }
};
} // namespace DeviceContentTrees
