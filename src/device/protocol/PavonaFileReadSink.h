#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Where a file read from the instrument goes while it arrives: the data of
    each block (after its 8-byte header) is written to a temporary file beside
    the local file as the block comes, so a long read never sits in memory
    whole. The local file is replaced only once the read has ended with all
    the data its first answer announced; a read that fails part way (the sink
    is dropped unfinished), ends short or brings nothing leaves the local file
    as it was. Used on one link thread at a time. */
class PavonaFileReadSink
{
public:
    explicit PavonaFileReadSink (const juce::File& localFile);

    /** The total the instrument announced for the file, before its blocks. */
    void setAnnouncedLength (juce::int64 total) { announced = total; }

    /** One received block of the read, in order. */
    void addBlock (const std::vector<juce::uint8>& block);

    /** The read has ended: puts the data in place of the local file. Logs
        what went wrong (short blocks, no data, a failed write). */
    void finish();

    juce::int64 getBytesWritten() const { return bytesWritten; }

private:
    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    juce::int64 bytesWritten = 0;
    juce::int64 announced = -1; // not known
    int shortBlocks = 0;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PavonaFileReadSink)
};
