#include "audio/sampling/SampleWavWriter.h"

#include "foundation/PartialFiles.h"

#include <algorithm>

namespace SampleWavWriter
{
juce::MemoryBlock makeHeader (uint32_t n)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (2 * n + 36));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort (1); // one channel
    out.writeInt (48000);
    out.writeInt (96000); // bytes per second
    out.writeShort (2);   // bytes per frame
    out.writeShort (16);  // bits per sample
    out.write ("data", 4);
    out.writeInt ((int) (2 * n));
    return out.getMemoryBlock();
}

namespace
{
bool writeFrames (juce::FileOutputStream& out, const int16_t* frames, uint32_t n)
{
    if (n == 0)
        return true;

    const auto header = makeHeader (n);
    if (! out.write (header.getData(), header.getSize()) || out.getStatus().failed())
        return false;

    char piece[2 * framesPerPiece];
    for (uint32_t done = 0; done < n;)
    {
        const uint32_t count = std::min<uint32_t> (n - done, (uint32_t) framesPerPiece);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto v = (uint16_t) frames[done + i];
            piece[2 * i] = (char) (v & 0xFF);
            piece[2 * i + 1] = (char) (v >> 8);
        }
        if (! out.write (piece, 2 * count))
            return false;
        done += count;
    }
    out.flush();
    return out.getStatus().wasOk();
}
} // namespace

bool write (const juce::File& file, const int16_t* frames, uint32_t n)
{
    // A preset names this file: it is replaced whole or not at all, never
    // left short by a write that stops part way.
    if (file.getParentDirectory().createDirectory().failed())
        return false;
    juce::TemporaryFile partial (file, PartialFiles::besides (file));
    {
        juce::FileOutputStream out (partial.getFile());
        if (out.failedToOpen() || ! writeFrames (out, frames, n))
            return false;
    }
    return partial.overwriteTargetFileWithTemporary();
}
} // namespace SampleWavWriter
