#include "export/H264RepeatedPicture.h"

namespace
{
constexpr int nalSequenceParameterSet = 7;
constexpr int nalPictureParameterSet = 8;
constexpr int nalNonIdrSlice = 1;
constexpr int sliceTypeAllP = 5;

/** Reads bits of a NAL unit's payload with its emulation prevention bytes
    removed; reading past the end sets `failed` and gives zeros. */
struct BitReader
{
    BitReader (const uint8_t* data, size_t size)
    {
        int zeros = 0;
        for (size_t i = 0; i < size; ++i)
        {
            if (zeros >= 2 && data[i] == 3)
            {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            bytes.push_back (data[i]);
        }
    }

    uint32_t bit()
    {
        if (position >= bytes.size() * 8)
        {
            failed = true;
            return 0;
        }
        const uint32_t b = (bytes[position / 8] >> (7 - position % 8)) & 1u;
        ++position;
        return b;
    }

    uint32_t bits (int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 1) | bit();
        return v;
    }

    /** ue(v); values beyond 32 bits of prefix mark the read failed. */
    uint32_t ue()
    {
        int zeros = 0;
        while (bit() == 0)
        {
            if (failed || ++zeros > 31)
            {
                failed = true;
                return 0;
            }
        }
        return (uint32_t) ((1ull << zeros) - 1 + bits (zeros));
    }

    int32_t se()
    {
        const uint32_t k = ue();
        return (k & 1u) != 0 ? (int32_t) ((k + 1) / 2) : -(int32_t) (k / 2);
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool failed = false;
};

/** Collects bits most significant first. */
struct BitWriter
{
    void bit (uint32_t b)
    {
        if (count % 8 == 0)
            bytes.push_back (0);
        if (b != 0)
            bytes.back() |= (uint8_t) (0x80u >> (count % 8));
        ++count;
    }

    void bits (uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            bit ((value >> i) & 1u);
    }

    void ue (uint32_t value)
    {
        const uint64_t v = (uint64_t) value + 1;
        int width = 0;
        while ((v >> (width + 1)) != 0)
            ++width;
        bits (0, width);
        bits ((uint32_t) v, width + 1);
    }

    void se (int32_t value) { ue (value > 0 ? (uint32_t) (2 * value - 1) : (uint32_t) (-2 * (int64_t) value)); }

    /** rbsp_trailing_bits: a one, then zeros to the byte boundary. */
    void trailingBits()
    {
        bit (1);
        while (count % 8 != 0)
            bit (0);
    }

    std::vector<uint8_t> bytes;
    size_t count = 0;
};

/** The payloads (after the header byte) of the Annex B NAL units of the type. */
std::vector<std::pair<const uint8_t*, size_t>> findUnits (const uint8_t* data, size_t size, int type)
{
    std::vector<std::pair<const uint8_t*, size_t>> units;
    size_t i = 0;
    auto nextStart = [&] (size_t from)
    {
        for (size_t k = from; k + 3 <= size; ++k)
            if (data[k] == 0 && data[k + 1] == 0 && data[k + 2] == 1)
                return k;
        return size;
    };
    i = nextStart (0);
    while (i < size)
    {
        const size_t begin = i + 3;
        size_t end = nextStart (begin);
        const size_t next = end;
        // A four-byte start code's leading zero, and trailing zeros, are no part of the unit.
        while (end > begin && data[end - 1] == 0)
            --end;
        if (end > begin && (data[begin] & 0x1F) == type)
            units.push_back ({ data + begin + 1, end - begin - 1 });
        i = next;
    }
    return units;
}

bool hasChromaFormatFields (uint32_t profile)
{
    for (uint32_t p : { 100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u })
        if (profile == p)
            return true;
    return false;
}
} // namespace

bool H264RepeatedPicture::readParameterSets (const uint8_t* data, size_t size)
{
    numMacroblocks = 0;
    const auto sequenceSets = findUnits (data, size, nalSequenceParameterSet);
    const auto pictureSets = findUnits (data, size, nalPictureParameterSet);
    if (sequenceSets.empty() || pictureSets.empty())
        return false;

    BitReader sps (sequenceSets.front().first, sequenceSets.front().second);
    const uint32_t profile = sps.bits (8);
    sps.bits (16); // constraint flags, level
    const uint32_t sequenceSetId = sps.ue();
    if (hasChromaFormatFields (profile))
    {
        if (sps.ue() == 3 && sps.bit() != 0) // colour planes coded apart
            return false;
        sps.ue();           // luma bit depth
        sps.ue();           // chroma bit depth
        sps.bit();          // lossless bypass
        if (sps.bit() != 0) // scaling lists
            return false;
    }
    const uint32_t frameNumBits = sps.ue() + 4;
    const uint32_t pictureOrderCountType = sps.ue();
    if (pictureOrderCountType != 2)
        return false;
    const uint32_t maxRefFrames = sps.ue();
    sps.bit(); // gaps in frame_num allowed
    const uint32_t widthInMbs = sps.ue() + 1;
    const uint32_t heightInMapUnits = sps.ue() + 1;
    const bool framesOnly = sps.bit() != 0;
    if (sps.failed || frameNumBits > 16 || maxRefFrames == 0 || ! framesOnly || widthInMbs > 1024 ||
        heightInMapUnits > 1024)
        return false;

    BitReader pps (pictureSets.front().first, pictureSets.front().second);
    const uint32_t pictureSetId = pps.ue();
    const uint32_t pictureSequenceSetId = pps.ue();
    const bool arithmeticCoding = pps.bit() != 0;
    pps.bit(); // bottom field order present: no fields here
    const uint32_t sliceGroups = pps.ue() + 1;
    const uint32_t refIdxDefault = pps.ue() + 1;
    pps.ue(); // list 1 default
    const bool weightedPrediction = pps.bit() != 0;
    pps.bits (2); // weighted bi-prediction
    pps.se();     // initial QP
    pps.se();     // initial QS
    pps.se();     // chroma QP offset
    const bool deblockingControl = pps.bit() != 0;
    pps.bit(); // constrained intra prediction
    const bool redundantPictureCount = pps.bit() != 0;
    if (pps.failed || pictureSequenceSetId != sequenceSetId || arithmeticCoding || sliceGroups != 1 ||
        weightedPrediction || redundantPictureCount || pictureSetId > 255)
        return false;

    pictureParameterSetId = (int) pictureSetId;
    log2MaxFrameNum = (int) frameNumBits;
    numRefIdxActiveDefault = (int) refIdxDefault;
    deblockingControlPresent = deblockingControl;
    numMacroblocks = (int) (widthInMbs * heightInMapUnits);
    return true;
}

std::vector<uint8_t> H264RepeatedPicture::code (int64_t picturesSinceKeyFrame) const
{
    BitWriter w;
    w.ue (0); // first_mb_in_slice
    w.ue (sliceTypeAllP);
    w.ue ((uint32_t) pictureParameterSetId);
    // Every repeat is a reference picture, so frame_num counts up by one from
    // the IDR picture's 0, wrapping as the sequence allows.
    w.bits ((uint32_t) (picturesSinceKeyFrame % (int64_t (1) << log2MaxFrameNum)), log2MaxFrameNum);
    // The picture order count follows frame_num (type 2): nothing to code.
    const bool overrideRefIdx = numRefIdxActiveDefault != 1;
    w.bit (overrideRefIdx ? 1 : 0);
    if (overrideRefIdx)
        w.ue (0); // one reference: the picture before
    w.bit (0);    // no reordering of the reference list
    w.bit (0);    // sliding-window reference marking
    w.se (0);     // slice QP: no residual, any QP does
    if (deblockingControlPresent)
        w.ue (1);                     // no deblocking: a copy has no edges to smooth
    w.ue ((uint32_t) numMacroblocks); // mb_skip_run over the whole picture
    w.trailingBits();

    std::vector<uint8_t> unit { 0, 0, 0, 1, (uint8_t) ((2 << 5) | nalNonIdrSlice) };
    int zeros = 0;
    for (const auto byte : w.bytes)
    {
        if (zeros >= 2 && byte <= 3)
        {
            unit.push_back (3);
            zeros = 0;
        }
        unit.push_back (byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return unit;
}
