// Construction, the bindings of the second-generation layer and the file
// group's SET and GET commands.

#include "device/protocol/PavonaComm.h"

#include "foundation/DebugLog.h"

namespace
{
const juce::String logTag ("PavonaComm");

// Gives each string the standard 128-byte width without checking that it fits; encodeFields makes
// that check later. The order of the list is the order on the wire: { folder, name } becomes a
// 256-byte payload with the name starting at byte 128.
PavonaComm::StringFields fields (std::initializer_list<juce::String> strings)
{
    PavonaComm::StringFields result;
    for (const auto& s : strings)
        result.emplace_back (s, PavonaComm::stringFieldWidth);
    return result;
}
} // namespace

PavonaComm::PavonaComm() = default;

PavonaComm::~PavonaComm()
{
    // The link's threads run this layer's bindings and read callbacks: they
    // stop before its record goes, and posted listing writes are dropped.
    stopCommsThreads();
    treeWriter.cancelPending();
    // The listener is added only at the end of derivedInit, after wrap, so a layer destroyed
    // before its initialisation has no tree to take it off.
    if (pavonaDeviceProperties.isBound())
        pavonaDeviceProperties.valueTree.removeListener (&pavonaDeviceProperties);
}

void PavonaComm::derivedInit (juce::ValueTree persistentDeviceTree, juce::ValueTree runtimeDeviceTree)
{
    LumoComm::derivedInit (persistentDeviceTree, runtimeDeviceTree);

    pavonaDeviceProperties.wrap (runtimeDeviceTree);
    bindFileCommands();
    bindSlotsAndCounters();
    // Added last, once both bind calls have assigned their callbacks, so that a change heard
    // through this listener finds its command in place.
    pavonaDeviceProperties.valueTree.addListener (&pavonaDeviceProperties);
}

juce::String PavonaComm::getFileOperationName (int code)
{
    // Indexed by the FileOperation value, so the order here must follow the enum: 6 gives
    // "kFileGetFileCRC". A new operation needs its name at the matching position. Codes outside
    // the table, such as -1 or 11, fall through to the "<unknown> (11)" form.
    static const char* const names[] = { "kFileOpenForRead",     "kFileOpenForWrite",   "kFileClose",
                                         "kFileDeleteFile",      "kFileRenameFile",     "kFileCopyFile",
                                         "kFileGetFileCRC",      "kFileListDirectory",  "kFileCreateDirectory",
                                         "kFileDeleteDirectory", "kFileRenameDirectory" };
    if (code >= 0 && code < (int) std::size (names))
        return names[code];
    return "<unknown> (" + juce::String (code) + ")";
}

bool PavonaComm::fileCommsPutStringsInBuffer (const StringFields& strings, std::vector<juce::uint8>& buffer)
{
    // The first pass checks every string before the buffer grows, which is what leaves the buffer
    // untouched on failure. Writing while checking would leave earlier fields behind when a later
    // one does not fit.
    size_t total = 0;
    for (const auto& [text, width] : strings)
    {
        // The negative width is ruled out first, because the cast to size_t would turn it into a
        // huge limit that any string passes. The length is counted in UTF-8 bytes, not characters,
        // so accented names reach the limit sooner.
        if (width < 0 || text.getNumBytesAsUTF8() > (size_t) width)
            return false;
        total += (size_t) width;
    }

    auto position = buffer.size();
    // Keeps what the buffer already holds and zero-fills the rest, so the padding of short strings
    // needs no write of its own. With an 8-byte header in the buffer and one 128-byte field,
    // position starts at 8 and the size becomes 136.
    buffer.resize (position + total, 0);
    for (const auto& [text, width] : strings)
    {
        const auto* utf8 = text.toRawUTF8();
        std::copy (utf8, utf8 + text.getNumBytesAsUTF8(), buffer.begin() + (long) position);
        position += (size_t) width;
    }
    return true;
}

bool PavonaComm::encodeFields (const StringFields& strings, const juce::String& commandName,
                               std::vector<juce::uint8>& buffer)
{
    if (fileCommsPutStringsInBuffer (strings, buffer))
        return true;

    // A name cut to fit could address another file, so the command is not sent.
    juce::String longest;
    // Runs only after a refusal, to find the name to report. When several names do not fit, the
    // last of them is the one whose size appears in the message.
    for (const auto& field : strings)
        if (field.first.getNumBytesAsUTF8() > (size_t) field.second)
            longest = field.first;
    const auto text = commandName + " refused: a name of " + juce::String ((int) longest.getNumBytesAsUTF8()) +
                      " bytes does not fit its " + juce::String (stringFieldWidth) + "-byte field";
    DebugLog (logTag, "ERROR --- " + text);
    reportGeneralCommsError (text);
    return false;
}

//==============================================================================
void PavonaComm::queueFileSetOperation (const StringFields& strings, juce::uint16 operation,
                                        std::function<void()> onSent)
{
    const auto name = getFileOperationName (operation);
    std::vector<juce::uint8> data;
    // encodeFields has already logged and reported the refusal, so this returns quietly; onSent is
    // not called.
    if (! encodeFields (strings, name, data))
        return;

    DebugLog (logTag, "queueFileSetOperation - kGroupFile/" + name);
    // The data and onSent are moved into the command, so neither may be used after this call. The
    // failure callback holds its own copy of name, because it can run after this method has
    // returned.
    queueSetCommand (
        name.toRawUTF8(), kGroupFile, operation, std::move (data), std::move (onSent),
        [this, name] { reportCriticalCommsError (name + " failed"); }, IsManuallyQueued::yes);
}

void PavonaComm::queueFileGetOperation (const StringFields& strings, juce::uint16 operation)
{
    std::vector<juce::uint8> data;
    // The fixed method name stands in for the operation's name here, so a refusal or failure
    // message does not tell which operation was asked for.
    if (! encodeFields (strings, "queueFileGetOperation", data))
        return;

    queueGetCommand ("queueFileGetOperation", kGroupFile, operation, std::move (data), nullptr,
                     [this] { reportCriticalCommsError ("queueFileGetOperation failed"); });
}

void PavonaComm::queueFileOpenForRead (const juce::String& folder, const juce::String& name)
{
    queueFileSetOperation (fields ({ folder, name }), kFileOpenForRead, nullptr);
}

//==============================================================================
void PavonaComm::bindFileCommands()
{
    using String = juce::String;
    // Each callback below only translates a property's arguments into a queue call. Fields are
    // sent in the order in which they are listed, so swapping two of them would change which file
    // or folder the command addresses.
    auto& p = pavonaDeviceProperties;

    p.onFileOpenForRead = [this] (String folder, String name) { queueFileOpenForRead (folder, name); };
    p.onFileOpenForWrite = [this] (String folder, String name) {
        queueFileSetOperation (fields ({ folder, name }), kFileOpenForWrite, nullptr);
    };
    // With no strings the encoding succeeds and leaves the data empty, so the close command goes
    // out without a payload.
    p.onFileClose = [this] { queueFileSetOperation ({}, kFileClose, nullptr); };
    p.onFileDeleteFile = [this] (String folder, String name) {
        queueFileSetOperation (fields ({ folder, name }), kFileDeleteFile, nullptr);
    };
    // Four fields of 128 bytes make a 512-byte payload. If one of the four does not fit, the whole
    // command is dropped, not just that field.
    p.onFileRenameFile = [this] (String f1, String f2, String f3, String f4) {
        queueFileSetOperation (fields ({ f1, f2, f3, f4 }), kFileRenameFile, nullptr);
    };
    p.onFileCopyFile = [this] (String f1, String f2, String f3, String f4) {
        queueFileSetOperation (fields ({ f1, f2, f3, f4 }), kFileCopyFile, nullptr);
    };
    // The only callback here that uses the group's GET path; the others send a SET or start a bulk
    // transfer.
    p.onFileGetFileCrc = [this] (String folder, String name) {
        queueFileGetOperation (fields ({ folder, name }), kFileGetFileCRC);
    };
    // A listing does not go through queueFileSetOperation, although it has an operation code: it
    // is fetched as a bulk transfer, because the answer comes back in blocks.
    p.onFileListDirectory = [this] (String path) { queueFileListDirectory (path); };
    p.onFileCreateDirectory = [this] (String path)
    { queueFileSetOperation (fields ({ path }), kFileCreateDirectory, nullptr); };
    p.onFileDeleteDirectory = [this] (String path)
    { queueFileSetOperation (fields ({ path }), kFileDeleteDirectory, nullptr); };
    p.onFileRenameDirectory = [this] (String f1, String f2) {
        queueFileSetOperation (fields ({ f1, f2 }), kFileRenameDirectory, nullptr);
    };
    p.onFileWrite = [this] (LumoDeviceProperties::ByteList bytes) { queueFileWrite (bytes); };
    p.onFileRead = [this] { queueFileRead(); };
}
