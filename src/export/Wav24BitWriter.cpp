#include "export/Wav24BitWriter.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int numChannels = 2;
constexpr int bytesPerFrame = numChannels * 3;

/** The 24-bit value of a sample. Limiting to -1..1 before scaling gives the
    framework's result also at the limits: its -2^31 for -1 and below and the
    -(2^31 - 1) here have the same top 24 bits. */
int32_t toSample24 (float sample) noexcept
{
    const double limited = juce::jlimit (-1.0, 1.0, (double) sample);
    return juce::roundToInt (limited * 2147483647.0) >> 8;
}

struct HeaderBytes
{
    void tag (const char* name)
    {
        for (int i = 0; i < 4; ++i)
            bytes.add ((uint8_t) name[i]);
    }

    void u16 (uint32_t v)
    {
        bytes.add ((uint8_t) v);
        bytes.add ((uint8_t) (v >> 8));
    }

    void u32 (uint32_t v)
    {
        u16 (v & 0xFFFF);
        u16 (v >> 16);
    }

    juce::Array<uint8_t> bytes;
};
} // namespace

bool Wav24BitWriter::write (juce::OutputStream& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() != numChannels)
        return false;
    const int numFrames = audio.getNumSamples();
    const auto dataBytes = (juce::uint64) numFrames * bytesPerFrame;
    // The RIFF size below counts the header's 96 bytes after its own field.
    if (dataBytes > 0xFFFFFFFFull - 96)
        return false;

    HeaderBytes h;
    h.tag ("RIFF");
    h.u32 ((uint32_t) (96 + dataBytes));
    h.tag ("WAVE");
    h.tag ("JUNK");
    h.u32 (52);
    for (int i = 0; i < 52; ++i)
        h.bytes.add (0);
    h.tag ("fmt ");
    h.u32 (16);
    h.u16 (1);   // PCM
    h.u16 (numChannels);
    h.u32 ((uint32_t) sampleRate);
    h.u32 ((uint32_t) (bytesPerFrame * sampleRate));
    h.u16 (bytesPerFrame);
    h.u16 (24);
    h.tag ("data");
    h.u32 ((uint32_t) dataBytes);
    if (! out.write (h.bytes.getRawDataPointer(), (size_t) h.bytes.size()))
        return false;

    // Each sample goes in as a little-endian 32-bit word whose top byte the
    // next sample overwrites: one byte to spare after the block.
    std::vector<uint8_t> block ((size_t) framesPerBlock * bytesPerFrame + 1);
    for (int start = 0; start < numFrames; start += framesPerBlock)
    {
        const int count = std::min (framesPerBlock, numFrames - start);
        const float* left = audio.getReadPointer (0, start);
        const float* right = audio.getReadPointer (1, start);
        uint8_t* p = block.data();
        for (int i = 0; i < count; ++i, p += bytesPerFrame)
        {
            const auto l = juce::ByteOrder::swapIfBigEndian ((uint32_t) toSample24 (left[i]));
            const auto r = juce::ByteOrder::swapIfBigEndian ((uint32_t) toSample24 (right[i]));
            std::memcpy (p, &l, 4);
            std::memcpy (p + 3, &r, 4);
        }
        if (! out.write (block.data(), (size_t) count * bytesPerFrame))
            return false;
    }
    return true;
}
