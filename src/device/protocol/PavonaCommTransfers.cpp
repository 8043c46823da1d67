// File data and folder listings: bulk transfers of the file-transfer and
// listing blob types, each block led by its 8-byte header.

#include "device/protocol/PavonaComm.h"

#include "device/protocol/PavonaFileReadSink.h"

#include "foundation/DebugLog.h"
#include "foundation/FileCommsHelpers.h"

namespace
{
const juce::String logTag ("PavonaComm");

void appendU32le (std::vector<juce::uint8>& block, juce::uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back ((juce::uint8) (value >> shift));
}

void logShortBlocks (const juce::String& operation, int count)
{
    if (count > 0)
        DebugLog (logTag, "ERROR --- " + operation + " - dropped " + juce::String (count) +
                              " block(s) shorter than their 8-byte header");
}
} // namespace

void PavonaComm::queueFileWrite (const std::vector<juce::uint8>& bytes)
{
    BulkTransferHelper operation (TYPE_FILE_TRANSFER, (juce::uint16) PavonaCommFileData::blockHeaderSize,
                                  BulkTransferHelper::byByteCount, (juce::uint32) bytes.size(),
                                  [&bytes] (BulkTransferHelper& helper)
                                  {
                                      auto& block = helper.currentBlock();
                                      appendU32le (block, helper.blockDataBytes);
                                      appendU32le (block, helper.totalDataBytes);
                                      if (helper.blockDataBytes > 0)
                                          helper.addToBuffer (bytes.data() + helper.totalDataBytes,
                                                              (int) helper.blockDataBytes);
                                  });
    operation.saveParameter = BulkTransferOperation::noSaveParameter;
    initBulkTransfer (operation, QueuePlacement::back, nullptr, nullptr, "queueFileWrite");
}

void PavonaComm::queueFileRead()
{
    const auto localPath =
        pavonaDeviceProperties.valueTree.getProperty (LumoDeviceProperties::FileReadSetLocalFilePropertyId).toString();
    DebugLog (logTag, "queueFileRead for " + localPath);

    if (! juce::File::isAbsolutePath (localPath))
    {
        DebugLog (logTag, "ERROR --- queueFileRead - no absolute local path to read into; nothing fetched");
        return;
    }

    BulkTransferHelper operation (
        TYPE_FILE_TRANSFER, (juce::uint16) PavonaCommFileData::blockHeaderSize, BulkTransferHelper::byBlockCount, 1,
        [] (BulkTransferHelper& helper) { helper.currentBlock().assign (PavonaCommFileData::blockHeaderSize, 0); });
    operation.isPull = true;
    operation.lengthPrefixed = true;
    // Written away block by block: a long file is never held whole.
    auto sink = std::make_shared<PavonaFileReadSink> (juce::File (localPath));
    operation.onLengthAnnounced = [sink] (juce::uint32 total) { sink->setAnnouncedLength (total); };
    operation.onBlock = [sink] (const std::vector<juce::uint8>& block) { sink->addBlock (block); };
    operation.onComplete = [sink, localPath] (BulkTransferOperation::Blocks)
    {
        DebugLog (logTag, "got the data for " + localPath);
        sink->finish();
    };
    initBulkTransfer (operation, QueuePlacement::back, nullptr, nullptr, "queueFileRead");
}

//==============================================================================
void PavonaComm::queueFileListDirectory (const juce::String& path)
{
    std::vector<juce::uint8> request (PavonaCommFileData::blockHeaderSize, 0);
    if (! encodeFields ({ { path, stringFieldWidth } }, "queueFileListDirectory", request))
    {
        listingUnanswered (path);
        return;
    }

    BulkTransferHelper operation (TYPE_DIRECTORY_LS, (juce::uint16) PavonaCommFileData::blockHeaderSize,
                                  BulkTransferHelper::byBlockCount, 1,
                                  [&request] (BulkTransferHelper& helper) { helper.currentBlock() = request; });
    operation.isPull = true;
    operation.lengthPrefixed = true;
    operation.onComplete = [this, path] (BulkTransferOperation::Blocks blocks) { handleListing (path, blocks); };
    operation.onFailure = [this, path] { listingUnanswered (path); };
    initBulkTransfer (operation, QueuePlacement::back, nullptr, nullptr, "queueFileListDirectory");
}

void PavonaComm::listingUnanswered (const juce::String& path)
{
    // Behind the listings written before, as a listing would come; announced
    // even when unchanged, so a folder given up twice is heard twice.
    treeWriter.post (
        [this, path]
        {
            auto& p = pavonaDeviceProperties;
            ValueTreeWrapper::ScopedAnnounceUnchanged announce (p);
            p.setValue (path, LumoDeviceProperties::FileListDirectoryUnansweredPropertyId, false);
        });
}

juce::String PavonaComm::makeListingText (const std::vector<PavonaCommFileData::Record>& records)
{
    // Gathered as UTF-8 and made a String once: appending line by line
    // copies the text again and again.
    std::string text;
    for (const auto& record : records)
    {
        const auto name = juce::String::fromUTF8 (record.name.data(), (int) record.name.size());
        // Names go on into paths, file names and the location index: one the
        // name check refuses (or that is not UTF-8) is not passed on.
        if (name.toStdString() != record.name || ! FileCommsHelpers::isValidName (name))
        {
            DebugLog (logTag,
                      "ERROR --- queueFileListDirectory - dropped a listing entry with the name \"" + name + "\"");
            continue;
        }
        text += PavonaCommFileData::formatLine (record);
    }
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

void PavonaComm::handleListing (const juce::String& path, const BulkTransferOperation::Blocks& blocks)
{
    const auto assembled = PavonaCommFileData::assemble (blocks);
    logShortBlocks ("queueFileListDirectory", assembled.shortBlocks);

    const auto listing = PavonaCommFileData::parseListing (assembled.bytes.data(), assembled.bytes.size());
    if (listing.cutShortBytes > 0)
        DebugLog (logTag, "ERROR --- queueFileListDirectory - dropped a listing record cut short (" +
                              juce::String ((int) listing.cutShortBytes) + " bytes) in " + path);

    const auto text = makeListingText (listing.records);
    if (path == "/Songs" && text.contains (".wav"))
        DebugLog (logTag, "this /Songs file listing contains a .wav: \n" + text);

    // Tree writes belong to the message thread. The path is written first, so
    // a listener of the data reads the path it belongs to; both are announced
    // even when unchanged, so a second listing of an unchanged folder is heard.
    treeWriter.post (
        [this, path, text]
        {
            auto& p = pavonaDeviceProperties;
            ValueTreeWrapper::ScopedAnnounceUnchanged announce (p);
            p.setValue (path, LumoDeviceProperties::FileListDirectoryPathPropertyId, false);
            p.setValue (text, LumoDeviceProperties::FileListDirectoryDataPropertyId, false);
        });
}
