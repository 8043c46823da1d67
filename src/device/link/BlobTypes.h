#pragma once

#include <juce_core/juce_core.h>

/** The kind of content a bulk transfer carries (u16 on the wire). */
enum e_blob_rx_type_t : juce::uint16
{
    TYPE_NONE = 0,
    TYPE_MODIFIER = 1,
    TYPE_USER_PARAMS = 2,
    TYPE_MR_SKR = 3,
    TYPE_MR_CTRLR = 4,
    TYPE_ML_DATA_XFER = 5,
    TYPE_ML_META_XFER = 6,
    TYPE_BEZIER = 7,
    TYPE_GESTURE_CURVES = 8,
    TYPE_EVENT_CURVES = 9,
    TYPE_PATTERNS = 10,
    TYPE_SYNTH_PATCH = 11,
    TYPE_FILE_TRANSFER = 12,
    TYPE_DIRECTORY_LS = 13
};

namespace BlobTypes
{
/** The type's name ("TYPE_FILE_TRANSFER"), or "<unknown type>" above 13. */
juce::String toString (juce::uint16 type);
} // namespace BlobTypes
