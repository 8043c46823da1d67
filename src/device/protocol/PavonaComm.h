#pragma once

#include "device/protocol/LumoComm.h"
#include "device/protocol/PavonaCommFileData.h"

#include <utility>
#include <vector>

/** The command layer of the second-generation instrument: the first
    generation's layer plus the instrument's file system (file group 9),
    the media slots that hold the loaded presets and songs, and the three
    directory write counters.

    Like the rest of the layer it is driven by properties of the instrument's
    state tree: its own record on the tree turns each write of a file, slot or
    counter-request property into a command on the send queue. Listings come
    back as "fileListDirectoryPath" and "fileListDirectoryData", written on
    the message thread; file reads land in the local file named by
    "fileReadSetLocalFile". */
class PavonaComm : public LumoComm
{
public:
    static constexpr juce::uint8 kGroupFile = 9;
    static constexpr juce::uint8 kGroupState = 3;

    /** The file group's operation codes (the SET or GET parameter). */
    enum FileOperation : juce::uint16
    {
        kFileOpenForRead = 0,
        kFileOpenForWrite = 1,
        kFileClose = 2,
        kFileDeleteFile = 3,
        kFileRenameFile = 4,
        kFileCopyFile = 5,
        kFileGetFileCRC = 6,
        kFileListDirectory = 7,
        kFileCreateDirectory = 8,
        kFileDeleteDirectory = 9,
        kFileRenameDirectory = 10
    };

    /** State-group parameters of the slots and counters. */
    static constexpr juce::uint16 selectPresetSlotBase = 33;
    static constexpr juce::uint16 selectSongSlotParameter = 37;
    static constexpr juce::uint16 assignPresetSlotBase = 38;
    static constexpr juce::uint16 assignSongSlotParameter = 42;
    static constexpr juce::uint16 presetDirWriteCounterParameter = 44;
    static constexpr juce::uint16 songDirWriteCounterParameter = 45;
    static constexpr juce::uint16 samplePoolDirWriteCounterParameter = 46;

    /** Width of every path, folder or file-name field on the wire. */
    static constexpr int stringFieldWidth = 128;

    /** Payload of a file-data block sent to the instrument, and of a piece asked for. */
    static constexpr int maxWriteBlockPayload = 504;

    /** A string and the width of its field. */
    using StringField = std::pair<juce::String, int>;
    using StringFields = std::vector<StringField>;

    PavonaComm();
    ~PavonaComm() override;

    /** Binds the first generation's commands, then this layer's twenty
        bindings on its own record. */
    void derivedInit (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree) override;

    /** The operation's name ("kFileClose"), or "<unknown> (" + code + ")". */
    static juce::String getFileOperationName (int code);

    /** Appends the fields: each string's UTF-8 bytes at the start of its
        zero-filled field, no terminator when it fills the field exactly.
        False, with nothing appended, when a string does not fit its field. */
    static bool fileCommsPutStringsInBuffer (const StringFields& strings, std::vector<juce::uint8>& buffer);

    /** The select and assign parameters of a part; Drums for any part but Bass, Chords and Lead. */
    static juce::uint16 getSelectPresetSlotParameter (ModeId part);
    static juce::uint16 getAssignPresetSlotParameter (ModeId part);

    //==========================================================================
    // File commands

    /** The one SET path of the file group. A name that does not fit its field
        is refused: logged, reported as a general comms error, nothing queued. */
    void queueFileSetOperation (const StringFields& strings, juce::uint16 operation, std::function<void()> onSent);

    /** The file group's GET (the file CRC), refused in the same way. */
    void queueFileGetOperation (const StringFields& strings, juce::uint16 operation);

    void queueFileOpenForRead (const juce::String& folder, const juce::String& name);

    /** Sends the bytes to the file opened for write, in blocks of at most 504 payload bytes. */
    void queueFileWrite (const std::vector<juce::uint8>& bytes);

    /** Fetches the file opened for read into the local file that
        "fileReadSetLocalFile" names now. Call on the message thread. */
    void queueFileRead();

    /** Fetches the folder's listing into "fileListDirectoryPath" and
        "fileListDirectoryData"; when the request is refused or the transfer
        fails, the path goes into "fileListDirectoryUnanswered" instead. */
    void queueFileListDirectory (const juce::String& path);

    //==========================================================================
    // Media slots and directory write counters

    void queueSelectMediaSlot (juce::uint8 slot, juce::uint16 parameter);
    void queueAssignMediaToSlot (const juce::String& fileName, juce::uint8 slot, juce::uint16 parameter);
    void queueRequestPresetDirWriteCounter();
    void queueRequestSongDirWriteCounter();
    void queueRequestSamplePoolDirWriteCounter();

    /** The text of a listing's records, one line each; names the file-name
        check refuses are left out and logged. */
    static juce::String makeListingText (const std::vector<PavonaCommFileData::Record>& records);

protected:
    /** Parses listing blocks and posts the two listing writes. */
    void handleListing (const juce::String& path, const BulkTransferOperation::Blocks& blocks);

    /** This layer's own record on the state tree: the bindings are made on it
        and listing results are written through it. */
    LumoDeviceProperties pavonaDeviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

private:
    void bindFileCommands();
    void bindSlotsAndCounters();
    /** A counter request's failure: reported as critical, and written to the
        trigger that tells the synchronisation the counter will not come. */
    std::function<void()> counterFailure (const char* text, const juce::Identifier& unanswered);
    /** Tells the synchronisation that no listing of the folder will come. */
    void listingUnanswered (const juce::String& path);

    /** Encodes strings for a command; on a name that does not fit, logs and
        reports it and returns false. */
    bool encodeFields (const StringFields& strings, const juce::String& commandName, std::vector<juce::uint8>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaComm)
};
