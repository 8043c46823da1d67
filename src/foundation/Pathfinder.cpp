/*
 * Builds the paths of the application's folders and creates folders where needed. A Pathfinder
 * object fixes one folder in its constructor, from which the song, preset and sample getters
 * derive children; static getters build such an object in passing or start from the temporary
 * folder. Folders are created through createPathIfMissing, which logs a failure; the getters
 * ignore its result, so a returned path may not exist. An empty File marks a refused part or name.
 */
#include "foundation/Pathfinder.h"

#include "foundation/DebugLog.h"

#include <cstdlib>

namespace
{
const char* const vendorFolderName = "Nuvrasol";
const char* const appTempFolderName = "Lumo 2";

// An XDG base variable counts only when it holds an absolute path.
juce::File xdgFolder (const char* variable, const char* fallbackBelowHome)
{
    if (const char* value = std::getenv (variable))
    {
        // JUCE also counts a path starting with "~" as absolute, so the slash is tested as well: a
        // value of "~/c" is passed over for the fallback below home.
        const juce::String path = juce::CharPointer_UTF8 (value);
        if (juce::File::isAbsolutePath (path) && path.startsWithChar ('/'))
            return juce::File (path);
    }
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}
} // namespace

Pathfinder::Pathfinder (PathType type, const juce::String& name)
{
    folder = getBaseFolder (type).getChildFile (vendorFolderName);
    if (name.isNotEmpty())
        folder = folder.getChildFile (name);
    createPathIfMissing (folder);
}

juce::File Pathfinder::getBaseFolder (PathType type)
{
    if (type == userDocuments)
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The framework's shared documents folder on Linux is not writable.
    return xdgFolder ("XDG_DATA_HOME", ".local/share");
}

juce::File Pathfinder::getTemporaryFolder()
{
    return xdgFolder ("XDG_CACHE_HOME", ".cache").getChildFile (appTempFolderName);
}

bool Pathfinder::createPathIfMissing (const juce::File& dir)
{
    if (dir.isDirectory())
        return true;
    // Creates missing parents too, so callers need not build a path level by level.
    const auto result = dir.createDirectory();
    if (result.failed())
    {
        DebugLog ("Pathfinder", result.getErrorMessage());
        return false;
    }
    return dir.isDirectory();
}

// Keeps a name inside the folder it is appended to: getChildFile resolves ".." and lets an
// absolute path replace the parent altogether. "My Pool" passes; "a/b", "../x" and "~x" do not.
bool Pathfinder::isSingleName (const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && ! name.containsChar ('/') &&
           ! name.startsWithChar ('~') && ! juce::File::isAbsolutePath (name);
}

juce::File Pathfinder::getSongPath (bool create) const
{
    auto f = folder.getChildFile ("Songs");
    if (create)
        createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getTopLevelPresetPath (bool create) const
{
    auto f = folder.getChildFile ("Presets");
    if (create)
        createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getPresetPath (LumoModeId::ModeId part, bool create) const
{
    const auto presets = getTopLevelPresetPath (create);
    // Guards the array index below: Invalid (-1) and Mixer (4) lie outside the four short names.
    if (! LumoModeId::isPlayingPart (part))
        return {};
    auto f = presets.getChildFile (LumoModeId::partShortNames[part]);
    if (create)
        createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getSamplePath (const juce::String& name, bool create) const
{
    auto pools = folder.getChildFile ("SamplePools");
    if (name.isEmpty())
    {
        if (create)
            createPathIfMissing (pools);
        return pools;
    }

    // Tested before anything is created, so a refused name leaves no pool folder behind.
    if (! isSingleName (name))
    {
        DebugLog ("Pathfinder", "ERROR --- Refusing sample pool name \"" + name + "\"");
        return {};
    }

    if (create)
        createPathIfMissing (pools);
    auto f = pools.getChildFile (name);
    if (create)
        createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getCommonLumoPath()
{
    return Pathfinder (userDocuments, "Lumo").getFolder();
}

juce::File Pathfinder::getAudioPropertiesFile()
{
    // The sibling step swaps the last name, giving audio.properties in the common folder;
    // app.properties itself is not touched.
    return getCommonLumoPath().getChildFile ("app.properties").getSiblingFile ("audio.properties");
}

juce::File Pathfinder::getFirmwareUpdateUtilitiesPath()
{
    auto f = Pathfinder (commonDocuments, "Lumo").getFolder().getChildFile ("UpdateUtilities");
    createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getRecordingTempPath()
{
    auto f = getTemporaryFolder().getChildFile ("Record");
    createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getUpdateTempPath()
{
    auto f = getTemporaryFolder().getChildFile ("Update");
    createPathIfMissing (f);
    return f;
}

juce::File Pathfinder::getTempContentFolder()
{
    return getTemporaryFolder().getChildFile ("TempContent");
}

juce::File Pathfinder::getTempPreset (const juce::String& name)
{
    if (! isSingleName (name))
    {
        DebugLog ("Pathfinder", "ERROR --- Refusing temporary file name \"" + name + "\"");
        return {};
    }

    auto dir = getTempContentFolder();
    createPathIfMissing (dir);
    auto f = dir.getChildFile (name);
    // An existing file keeps its content. A new one starts empty, and if creating it fails the
    // path is returned all the same.
    if (! f.exists())
    {
        const auto result = f.create();
        if (result.failed())
            DebugLog ("Pathfinder", result.getErrorMessage());
    }
    return f;
}
