#pragma once

#include "content/library/DirectoryCounters.h"
#include "content/library/MediaEntry.h"
#include "content/library/MediaLocations.h"
#include "content/library/PresetLibrary.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"

#include <functional>

/** Moves preset files and their samples between the computer and the
    second-generation instrument, and makes a preset that has arrived the
    active one of its part. Every instrument operation is a write to a file
    property of the instrument's state tree; completion is learnt from the
    connection's completion token. One transfer at a time per interface. */
class PresetLibraryInterface
{
public:
    using Callback = std::function<void()>;

    static const juce::String userSamplePoolFolder; // "/SamplePools/User"

    PresetLibraryInterface();
    ~PresetLibraryInterface();

    void init (const juce::ValueTree& persistentDeviceTree, const juce::ValueTree& runtimeDeviceTree);

    /** Writes a local file into an instrument folder: open, data, close,
        under the file's own name or the one given. A missing file sends
        nothing; a folder or name the instrument refuses, or a file larger
        than maximumBytes (a preset's bound unless told), sends nothing
        either and is logged. False when nothing was sent. */
    bool sendFileToPavona (const juce::String& folder, const juce::File& file,
                           const juce::String& nameOnInstrument = {},
                           juce::int64 maximumBytes = MediaEntry::maxFileBytes);

    /** Asks for an instrument file to be stored at a local path: open, target,
        read, close; all skipped (and logged) when a name is refused. */
    bool readFileFromPavona (juce::StringRef folder, juce::StringRef name, juce::StringRef localPath);

    void sendPresetFiles (LumoMode::ModeId part, const juce::ValueTree& preset, juce::StringRef serialNumber,
                          Callback onStart, Callback onComplete);
    void fetchPresetFile (LumoMode::ModeId part, const juce::ValueTree& preset, Callback onStart, Callback onComplete,
                          bool fromDevice);
    void fetchPresetSamples (const juce::ValueTree& preset, Callback onStart, Callback onComplete);

    /** The instrument folder of a part's presets. */
    static juce::String getPresetFolder (LumoMode::ModeId part);

    /** Whether a file of the last operation was refused, could not be read
        or could not be put in the library. */
    bool lastOperationFailed() const { return failed; }

    /** The completion token of this interface's latest request: each request
        takes a new one, unique in the process, so a late token of a request
        that a later one replaced finds no handler. */
    juce::int64 getToken() const { return token; }

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    CommProperties commProperties;
    MediaLocations presetLocations { MediaLocations::PresetLocationsId };
    MediaLocations sampleLocations { MediaLocations::SampleLocationsId };
    DirectoryCounters directoryCounters;
    PresetLibrary presetLibrary;

private:
    void begin (Callback start, Callback complete);
    /** Checks the pair and reads the file: false (logged) when it cannot go. */
    bool loadForSending (const juce::String& folder, const juce::File& file, const juce::String& name,
                         juce::MemoryBlock& bytes, juce::int64 maximumBytes);
    /** Queues open, data and close of bytes already checked. */
    void queueSend (const juce::String& folder, const juce::String& name, const juce::MemoryBlock& bytes);
    void writeFileProperty (const juce::Identifier& id, const juce::String& value);
    void writeFileProperty (const juce::Identifier& id, int value);
    void requestCompletion (std::function<void()> handler);
    void complete();
    void fail (const juce::String& message);

    juce::ValueTree persistentTree, runtimeTree;
    Callback onStart, onComplete;
    juce::int64 token;
    bool failed = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetLibraryInterface)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibraryInterface)
};
