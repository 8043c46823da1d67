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

Wav24BitWriter::Wav24BitWriter (juce::OutputStream& o, double rate, juce::int64 expectedFrames)
    : out (o), sampleRate (rate), block ((size_t) framesPerBlock * bytesPerFrame + 1)
{
    ok = writeHeader (expectedFrames);
}

bool Wav24BitWriter::writeHeader (juce::int64 numFrames)
{
    const auto dataBytes = (juce::uint64) numFrames * bytesPerFrame;
    // The RIFF size below counts the header's 96 bytes after its own field.
    if (numFrames < 0 || dataBytes > 0xFFFFFFFFull - 96)
        return false;
    headerFrames = numFrames;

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
    return out.write (h.bytes.getRawDataPointer(), (size_t) h.bytes.size());
}

bool Wav24BitWriter::add (const float* left, const float* right, int count)
{
    while (ok && count > 0)
    {
        const int now = std::min (count, framesPerBlock - buffered);
        uint8_t* p = block.data() + (size_t) buffered * bytesPerFrame;
        for (int i = 0; i < now; ++i, p += bytesPerFrame)
        {
            const auto l = juce::ByteOrder::swapIfBigEndian ((uint32_t) toSample24 (left[i]));
            const auto r = juce::ByteOrder::swapIfBigEndian ((uint32_t) toSample24 (right[i]));
            std::memcpy (p, &l, 4);
            std::memcpy (p + 3, &r, 4);
        }
        buffered += now;
        frames += now;
        left += now;
        right += now;
        count -= now;
        if (buffered == framesPerBlock)
            ok = flushBlock();
    }
    return ok;
}

bool Wav24BitWriter::flushBlock()
{
    const bool written = buffered == 0 || out.write (block.data(), (size_t) buffered * bytesPerFrame);
    buffered = 0;
    return written;
}

bool Wav24BitWriter::finish()
{
    ok = ok && flushBlock();
    if (ok && frames != headerFrames)
    {
        const auto end = out.getPosition();
        ok = out.setPosition (0) && writeHeader (frames) && out.setPosition (end);
    }
    return ok;
}

bool Wav24BitWriter::write (juce::OutputStream& out, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    if (audio.getNumChannels() != numChannels)
        return false;
    const int numFrames = audio.getNumSamples();
    if ((juce::uint64) numFrames * bytesPerFrame > 0xFFFFFFFFull - 96)
        return false;
    Wav24BitWriter writer (out, sampleRate, numFrames);
    return writer.add (audio.getReadPointer (0), audio.getReadPointer (1), numFrames) && writer.finish();
}
