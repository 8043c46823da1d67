#include "device/protocol/PavonaFileReadSink.h"

#include "device/protocol/PavonaCommFileData.h"
#include "foundation/DebugLog.h"
#include "foundation/PartialFiles.h"

namespace
{
const juce::String logTag ("PavonaComm");

juce::uint32 readU32le (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}
} // namespace

PavonaFileReadSink::PavonaFileReadSink (const juce::File& localFile)
    : target (localFile),
      // Not under the file's own extension: a folder scan while the read runs
      // must not take the part written so far for an item.
      temporary (localFile, PartialFiles::besides (localFile))
{
}

void PavonaFileReadSink::addBlock (const std::vector<juce::uint8>& block)
{
    // The same reading as PavonaCommFileData::assemble: a block shorter than
    // its header is dropped, one whose length field is zero holds nothing.
    if (block.size() < PavonaCommFileData::blockHeaderSize)
    {
        ++shortBlocks;
        return;
    }
    if (readU32le (block.data()) == 0 || block.size() == PavonaCommFileData::blockHeaderSize || writeFailed)
        return;

    if (stream == nullptr)
    {
        stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            writeFailed = true;
    }
    const auto count = block.size() - PavonaCommFileData::blockHeaderSize;
    if (writeFailed || ! stream->write (block.data() + PavonaCommFileData::blockHeaderSize, count))
    {
        writeFailed = true;
        return;
    }
    bytesWritten += (juce::int64) count;
}

void PavonaFileReadSink::finish()
{
    const auto path = target.getFullPathName();
    if (shortBlocks > 0)
        DebugLog (logTag, "ERROR --- queueFileRead - dropped " + juce::String (shortBlocks) +
                              " block(s) shorter than their 8-byte header");

    if (bytesWritten == 0 && ! writeFailed)
    {
        // An empty answer is no proof that the file is empty: a copy the
        // library already holds is not thrown away on its word.
        DebugLog (logTag, "ERROR --- queueFileRead - the instrument sent no data for " + path +
                              (target.existsAsFile() ? "; the local file is kept" : "; nothing written"));
        return;
    }

    if (announced < 0 || bytesWritten != announced)
    {
        DebugLog (logTag, "ERROR --- queueFileRead - the read of " + path + " brought " + juce::String (bytesWritten) +
                              " of the " + (announced < 0 ? juce::String ("unannounced") : juce::String (announced)) +
                              " bytes announced; the local file is kept");
        return;
    }

    if (stream != nullptr)
    {
        stream->flush();
        writeFailed = writeFailed || stream->getStatus().failed();
        stream.reset();
    }
    if (writeFailed || ! temporary.overwriteTargetFileWithTemporary())
        DebugLog (logTag, "ERROR --- queueFileRead - could not write " + path);
}
