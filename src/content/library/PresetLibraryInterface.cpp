#include "content/library/PresetLibraryInterface.h"

#include "device/link/Comm.h"
#include "foundation/Crc16Step.h"
#include "foundation/DebugLog.h"
#include "foundation/FileCommsHelpers.h"
#include "foundation/FileNames.h"
#include "foundation/FileReplacement.h"
#include "foundation/MessageThread.h"
#include "foundation/Pathfinder.h"
#include "foundation/URLHelpers.h"
#include "platform/RegularFileInputStream.h"

#include <atomic>

const juce::String PresetLibraryInterface::userSamplePoolFolder ("/SamplePools/User");

namespace
{
// Tokens count up for the whole process: an interface made at the address of
// one that has gone must not take that one's late token for its own.
juce::int64 nextToken()
{
    static std::atomic<juce::int64> counter { 0 };
    return ++counter;
}

const char* const tag = "PresetLibraryInterface";

juce::String withName (const juce::String& text, const juce::ValueTree& preset)
{
    return TRANS (text).replace ("XYZ", preset.getProperty (MediaEntry::nameId).toString());
}

/** A name from a preset or the instrument used as one folder or file name:
    one path component, and the joined path inside its folder. */
bool isSafeChild (const juce::File& folder, const juce::String& name)
{
    return Pathfinder::isSingleName (name) && ! name.containsChar ('\\') &&
           folder.getChildFile (name).isAChildOf (folder);
}

bool isValidPair (const juce::String& folder, const juce::String& name)
{
    return FileCommsHelpers::isValidName (folder) && FileCommsHelpers::isValidName (name) && name.isNotEmpty() &&
           ! name.containsChar ('/');
}
} // namespace

PresetLibraryInterface::PresetLibraryInterface() : token (nextToken()) {}

PresetLibraryInterface::~PresetLibraryInterface()
{
    commProperties.onUserCallback = nullptr;
    commProperties.valueTree.removeListener (&commProperties);
}

void PresetLibraryInterface::init (const juce::ValueTree& persistentDeviceTree,
                                   const juce::ValueTree& runtimeDeviceTree)
{
    persistentTree = persistentDeviceTree;
    runtimeTree = runtimeDeviceTree;
    deviceProperties.wrap (runtimeTree);
    commProperties.wrap (runtimeTree);
    presetLibrary.wrap (runtimeTree);
    presetLocations.wrap (persistentTree);
    sampleLocations.wrap (persistentTree);
    directoryCounters.wrap (persistentTree);
    commProperties.valueTree.addListener (&commProperties);
}

juce::String PresetLibraryInterface::getPresetFolder (LumoMode::ModeId part)
{
    switch (part)
    {
        case LumoMode::Bass:
            return "/Presets/Bass";
        case LumoMode::Chords:
            return "/Presets/Chord";
        case LumoMode::Lead:
            return "/Presets/Lead";
        default:
            return "/Presets/Drum";
    }
}

void PresetLibraryInterface::writeFileProperty (const juce::Identifier& id, const juce::String& value)
{
    // Heard even when unchanged (a second file into the same folder), and not
    // by this interface's own record.
    ValueTreeWrapper::ScopedAnnounceUnchanged announce (deviceProperties);
    deviceProperties.setValue (value, id, false);
}

void PresetLibraryInterface::writeFileProperty (const juce::Identifier& id, int value)
{
    ValueTreeWrapper::ScopedAnnounceUnchanged announce (deviceProperties);
    deviceProperties.setValue (value, id, false);
}

void PresetLibraryInterface::fail (const juce::String& message)
{
    failed = true;
    DebugLog (tag, "ERROR --- " + message);
}

bool PresetLibraryInterface::sendFileToPavona (const juce::String& folder, const juce::File& file,
                                               const juce::String& nameOnInstrument, juce::int64 maximumBytes)
{
    juce::MemoryBlock bytes;
    const auto name = nameOnInstrument.isNotEmpty() ? nameOnInstrument : file.getFileName();
    if (! loadForSending (folder, file, name, bytes, maximumBytes))
        return false;
    queueSend (folder, name, bytes);
    return true;
}

bool PresetLibraryInterface::loadForSending (const juce::String& folder, const juce::File& file,
                                             const juce::String& name, juce::MemoryBlock& bytes,
                                             juce::int64 maximumBytes)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    // Data and close without an open would write into whatever file the
    // instrument has open, so a refused name sends nothing at all.
    if (! isValidPair (folder, name))
    {
        fail ("refusing to send " + name.quoted() + " to " + folder.quoted());
        return false;
    }
    if (! RegularFileInputStream::readWhole (file, bytes, maximumBytes))
    {
        fail ("could not read " + file.getFullPathName());
        return false;
    }
    return true;
}

void PresetLibraryInterface::queueSend (const juce::String& folder, const juce::String& name,
                                        const juce::MemoryBlock& bytes)
{
    writeFileProperty (LumoDeviceProperties::FileOpenForWritePropertyId, folder + "|" + name);
    writeFileProperty (LumoDeviceProperties::FileWritePropertyId,
                       juce::Base64::toBase64 (bytes.getData(), bytes.getSize()));
    writeFileProperty (LumoDeviceProperties::FileClosePropertyId, 0);
}

bool PresetLibraryInterface::readFileFromPavona (juce::StringRef folder, juce::StringRef name,
                                                 juce::StringRef localPath)
{
    if (! isValidPair (folder, name))
    {
        fail ("refusing to read " + juce::String (name).quoted() + " from " + juce::String (folder).quoted());
        return false;
    }
    writeFileProperty (LumoDeviceProperties::FileOpenForReadPropertyId, juce::String (folder) + "|" + name);
    writeFileProperty (LumoDeviceProperties::FileReadSetLocalFilePropertyId, localPath);
    writeFileProperty (LumoDeviceProperties::FileReadPropertyId, 0);
    writeFileProperty (LumoDeviceProperties::FileClosePropertyId, 0);
    return true;
}

void PresetLibraryInterface::begin (Callback start, Callback whenDone)
{
    onStart = std::move (start);
    onComplete = std::move (whenDone);
    failed = false;
    if (onStart)
        onStart();
}

void PresetLibraryInterface::requestCompletion (std::function<void()> handler)
{
    token = nextToken();
    commProperties.onUserCallback = [handler, expected = token] (juce::int64 value)
    {
        if (value != expected)
            return;
        callOnMessageThread (handler);
    };
    ValueTreeWrapper::ScopedAnnounceUnchanged announce (commProperties);
    commProperties.setValue (token, CommProperties::RequestUserCallbackPropertyId, false);
}

void PresetLibraryInterface::complete()
{
    commProperties.onUserCallback = nullptr;
    if (onComplete)
        onComplete();
}

void PresetLibraryInterface::sendPresetFiles (LumoMode::ModeId part, const juce::ValueTree& presetTree,
                                              juce::StringRef serialNumberRef, Callback start, Callback whenDone)
{
    begin (std::move (start), std::move (whenDone));
    const juce::String serialNumber (serialNumberRef);
    const PresetEntry preset (presetTree);
    const juce::Uuid uuid (presetTree.getProperty (MediaEntry::uuidId).toString());
    const auto localFile = presetLocations.getLocalFile (uuid);
    const auto folder = getPresetFolder (part);

    deviceProperties.setProgressMessage (withName ("Sending XYZ to Lumo", presetTree));

    juce::StringArray sampleFolders, createdFolders;
    if (preset.usesSamples())
    {
        for (const auto& sample : preset.getSampleUuids())
        {
            if (sampleLocations.getDeviceUrl (sample, serialNumber).toString (true).isNotEmpty())
                continue;
            const auto sampleSet = preset.getSampleSet (sample);
            if (! isSafeChild (juce::File ("/SamplePools/User"), sampleSet))
            {
                fail ("skipping sample " + sample.toString() + " of sample set " + sampleSet.quoted());
                continue;
            }
            const auto sampleFolder = userSamplePoolFolder + "/" + sampleSet;
            sampleFolders.addIfNotAlreadyThere (sampleFolder);
            if (! createdFolders.contains (sampleFolder))
            {
                deviceProperties.doFileCreateDirectory (sampleFolder);
                createdFolders.add (sampleFolder);
            }
            // No file on the instrument is larger than its whole storage.
            sendFileToPavona (sampleFolder, sampleLocations.getLocalFile (sample), {}, Comm::instrumentStorageBytes);
        }
    }

    // The instrument knows its copy by the name its listing gave. A local
    // name with characters its file system refuses (a blank, say) goes there
    // in its cleaned form, the UUID kept, so the listing matches it to the
    // preset again. A preset that could not be sent is not activated.
    auto fileName =
        presetLocations.getDeviceUrl (uuid, serialNumber).toString (false).fromLastOccurrenceOf ("/", false, false);
    const auto nameToSend = removeFileNameProhibitedCharacters (localFile.getFileName());
    if (fileName.isEmpty())
    {
        if (sendFileToPavona (folder, localFile, nameToSend))
            fileName = nameToSend;
    }
    else if (localFile.existsAsFile() && ! presetLocations.doLocalAndDeviceCrcsMatch (uuid, serialNumber))
    {
        // The instrument's copy goes only once the new one is known to
        // follow: a name it refuses or a file that cannot be read keeps it.
        juce::MemoryBlock bytes;
        if (loadForSending (folder, localFile, nameToSend, bytes, MediaEntry::maxFileBytes))
        {
            deviceProperties.doFileDeleteFile (folder, fileName);
            queueSend (folder, nameToSend, bytes);
            fileName = nameToSend;
        }
        else
        {
            fileName = {};
        }
    }
    requestCompletion (
        [this, serialNumber, part, presetTree, folder, fileName, sampleFolders]
        {
            deviceProperties.doFileListDirectory (folder);
            directoryCounters.setSkipPresetDirScan (serialNumber, true);
            deviceProperties.requestPresetDirWriteCounter();
            if (! sampleFolders.isEmpty())
            {
                for (const auto& sampleFolder : sampleFolders)
                    deviceProperties.doFileListDirectory (sampleFolder);
                directoryCounters.setSkipSamplePoolDirScan (serialNumber, true);
                deviceProperties.requestSamplePoolDirWriteCounter();
            }
            if (fileName.isNotEmpty())
                deviceProperties.activatePreset (part, PresetEntry (presetTree), fileName);
            complete();
        });
}

void PresetLibraryInterface::fetchPresetFile (LumoMode::ModeId part, const juce::ValueTree& presetTree, Callback start,
                                              Callback whenDone, bool fromDevice)
{
    begin (std::move (start), std::move (whenDone));
    const juce::Uuid uuid (presetTree.getProperty (MediaEntry::uuidId).toString());

    juce::String fileName;
    juce::File localFile;
    if (fromDevice)
    {
        const auto serial = commProperties.getHardwareSerialNumber();
        fileName =
            presetLocations.getDeviceUrl (uuid, serial).toString (false).fromLastOccurrenceOf ("/", false, false);
    }
    else
    {
        localFile = presetLocations.getLocalFile (uuid);
        fileName = localFile.getFileName();
        // A file an earlier read left must never pass for this one.
        if (Pathfinder::isSingleName (fileName))
            Pathfinder::getTempContentFolder().getChildFile (fileName).deleteFile();
    }
    // The read lands in the temporary folder, which the start sweeps of what
    // a crash leaves, never beside the library's copy.
    const auto target = Pathfinder::isSingleName (fileName) ? Pathfinder::getTempPreset (fileName) : juce::File();

    deviceProperties.setProgressMessage (withName ("Copying XYZ from Lumo", presetTree));
    if (target == juce::File())
        fail ("no local file to copy " + fileName.quoted() + " into");
    else
        readFileFromPavona (getPresetFolder (part), fileName, target.getFullPathName());

    requestCompletion (
        [this, fromDevice, uuid, localFile, target]
        {
            if (! fromDevice && localFile != juce::File())
            {
                // A read that failed or brought something else never
                // replaces the library's copy.
                PresetEntry fetched { juce::ValueTree() };
                const bool usable = target.existsAsFile() && target.getSize() > 0 &&
                                    fetched.loadFromDisk (target).wasOk() &&
                                    juce::Uuid (fetched.valueTree.getProperty (MediaEntry::uuidId).toString()) == uuid;
                // The instrument's bytes as they are: re-encoding them as
                // text would change their line ends, and with them the CRC
                // that tells the two copies apart. The temporary folder and
                // the library may lie on two file systems: the library's
                // copy is replaced in one step or not at all.
                if (! usable)
                    fail ("the copy of " + localFile.getFileName() +
                          " read from the instrument is not usable; "
                          "the library copy stays");
                else if (! FileReplacement::replace (target, localFile))
                    fail ("the copy of " + localFile.getFileName() +
                          " read from the instrument could not "
                          "replace the library copy");
                target.deleteFile(); // what a copy between two file systems leaves, or the refused read

                MediaLocations index (MediaLocations::PresetLocationsId);
                index.wrap (persistentTree);
                const juce::URL url (localFile);
                index.removeLocation (uuid, url);
                // The index records only a file that is there.
                juce::MemoryBlock bytes;
                if (RegularFileInputStream::readWhole (localFile, bytes, MediaEntry::maxFileBytes))
                    index.addOrUpdateEntry (
                        uuid, url, Crc16Step::compute (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()));
                else
                    fail ("the read of " + localFile.getFileName() +
                          " from the instrument brought no file; "
                          "nothing is recorded for it");
            }
            complete();
        });
}

void PresetLibraryInterface::fetchPresetSamples (const juce::ValueTree& presetTree, Callback start, Callback whenDone)
{
    begin (std::move (start), std::move (whenDone));
    const PresetEntry preset (presetTree);
    if (! preset.usesSamples())
    {
        // Nothing to copy: the caller's progress display must still close.
        complete();
        return;
    }

    deviceProperties.setProgressMessage (withName ("Copying samples from XYZ", presetTree));
    const auto pool = Pathfinder (Pathfinder::userDocuments, "Common").getSamplePath ("User", false);
    const auto sounds =
        presetTree.getChildWithName (PresetEntry::SoundPresetId).getChildWithName (PresetEntry::SampleSet);
    for (const auto& sample : preset.getSampleUuids())
    {
        if (sampleLocations.getLocalFile (sample).existsAsFile())
            continue;
        const auto sampleSet = preset.getSampleSet (sample);
        juce::String fileName;
        for (const auto& sound : sounds)
        {
            const auto name = sound.getProperty (PresetEntry::fileNameId).toString();
            if (getUUIDFromFileName (name) == sample)
            {
                fileName = name;
                break;
            }
        }
        const auto localFolder = pool.getChildFile (sampleSet);
        if (! isSafeChild (pool, sampleSet) || ! isSafeChild (localFolder, fileName))
        {
            fail ("skipping sample " + fileName.quoted() + " of sample set " + sampleSet.quoted());
            continue;
        }
        localFolder.createDirectory();
        readFileFromPavona (userSamplePoolFolder + "/" + sampleSet, fileName,
                            localFolder.getChildFile (fileName).getFullPathName());
    }

    requestCompletion ([this] { complete(); });
}
