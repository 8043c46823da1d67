/*
 * Turns a bulk transfer's type number into its enum name.
 */
#include "device/link/BlobTypes.h"

#include <iterator>

juce::String BlobTypes::toString (juce::uint16 type)
{
    // Indexed by enum value, so the order must match e_blob_rx_type_t.
    static const char* const names[] = { "TYPE_NONE",          "TYPE_MODIFIER",    "TYPE_USER_PARAMS",
                                         "TYPE_MR_SKR",        "TYPE_MR_CTRLR",    "TYPE_ML_DATA_XFER",
                                         "TYPE_ML_META_XFER",  "TYPE_BEZIER",      "TYPE_GESTURE_CURVES",
                                         "TYPE_EVENT_CURVES",  "TYPE_PATTERNS",    "TYPE_SYNTH_PATCH",
                                         "TYPE_FILE_TRANSFER", "TYPE_DIRECTORY_LS" };
    // The type is unsigned, so one comparison is enough: 13 is the last valid index, 14 is
    // unknown.
    return type < std::size (names) ? juce::String (names[type]) : juce::String ("<unknown type>");
}
