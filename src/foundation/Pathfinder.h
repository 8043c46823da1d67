#pragma once

#include "foundation/LumoModeId.h"

#include <juce_core/juce_core.h>

/** The one place that knows where the application keeps its files. An object
    stands for one application folder ("Nuvrasol" or "Nuvrasol"/name) in the
    shared or the user's documents folder and hands out the content library's
    sub-folders; the static members give the settings, firmware-tool and
    temporary folders. Folders are created when first asked for.

    On Linux the shared root is $XDG_DATA_HOME (default ~/.local/share), the
    user root the user's documents folder and the temporary folder
    $XDG_CACHE_HOME (default ~/.cache) plus the application's folder, so
    everything follows HOME and the XDG variables. */
class Pathfinder
{
public:
    enum PathType
    {
        commonDocuments = 0,
        userDocuments = 1
    };

    /** The folder base/"Nuvrasol" (plus name when not empty), created if missing. */
    Pathfinder (PathType type, const juce::String& name);

    /** The object's own folder. */
    const juce::File& getFolder() const { return folder; }

    juce::File getSongPath (bool create) const;
    juce::File getTopLevelPresetPath (bool create) const;

    /** folder/"Presets"/<short part name>; an empty File for the mixer or an
        invalid part (only "Presets" is created then). */
    juce::File getPresetPath (LumoModeId::ModeId part, bool create) const;

    /** folder/"SamplePools"/name, or folder/"SamplePools" for an empty name.
        A name that is not a single folder name ("..", "/" inside, absolute)
        gives an empty File and is logged. */
    juce::File getSamplePath (const juce::String& name, bool create) const;

    /** User documents/"Nuvrasol"/"Lumo": settings files and the debug log. */
    static juce::File getCommonLumoPath();

    /** The sibling "audio.properties" of "app.properties". */
    static juce::File getAudioPropertiesFile();

    /** Shared documents/"Nuvrasol"/"Lumo"/"UpdateUtilities". */
    static juce::File getFirmwareUpdateUtilitiesPath();

    /** Temporary folder/"Record" and temporary folder/"Update". */
    static juce::File getRecordingTempPath();
    static juce::File getUpdateTempPath();

    /** Temporary folder/"TempContent", where reads from the instrument wait
        to be checked (not created here). */
    static juce::File getTempContentFolder();

    /** Temporary folder/"TempContent"/name, created empty when missing. A name
        that is not a single file name gives an empty File and is logged. */
    static juce::File getTempPreset (const juce::String& name);

    /** Creates the folder with its parents unless it is already a directory;
        logs the failure text under "Pathfinder". Returns true when the folder
        exists afterwards. */
    static bool createPathIfMissing (const juce::File& folder);

    /** The base folders. */
    static juce::File getBaseFolder (PathType type);
    static juce::File getTemporaryFolder();

    /** True when name can be used as one file or folder name inside a folder:
        not empty, no separator, not "." or "..", not absolute. */
    static bool isSingleName (const juce::String& name);

private:
    juce::File folder;

    JUCE_LEAK_DETECTOR (Pathfinder)
};
