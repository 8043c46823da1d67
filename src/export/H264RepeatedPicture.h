#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Codes pictures of an H.264 stream that repeat the picture before them,
    without running the encoder: a reference P picture of one slice in which
    every macroblock is skipped. A skipped macroblock is predicted from the
    reference picture with the motion vector of its neighbours, which are all
    skipped too, so the vector is zero, there is no residual and nothing to
    deblock: the decoded picture is an exact copy of the one before it.

    The slice is written against the stream's own parameter sets, read from
    the encoder's header. Streams in forms whose slices need more than is
    written here (arithmetic coding, field pictures, weighted prediction,
    slice groups, a coded picture order count) are refused, and so are
    sequence sets with scaling lists, which are not read past; the pictures
    of such streams must come from the encoder. */
class H264RepeatedPicture
{
public:
    /** Reads the first sequence and picture parameter sets in Annex B bytes
        (the encoder's header). False when either is missing, cut short, of a
        refused form, or the two do not belong together. */
    bool readParameterSets (const uint8_t* data, size_t size);

    /** One Annex B NAL unit: the repeat that is picture number
        `picturesSinceKeyFrame` (1 or more) after the last IDR picture. */
    std::vector<uint8_t> code (int64_t picturesSinceKeyFrame) const;

    int getNumMacroblocks() const { return numMacroblocks; }

private:
    int pictureParameterSetId = 0;
    int log2MaxFrameNum = 4;
    int numRefIdxActiveDefault = 1;
    bool deblockingControlPresent = false;
    int numMacroblocks = 0;
};
