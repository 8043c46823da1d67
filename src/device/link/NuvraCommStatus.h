#pragma once

/** The link status a transport reports to its owner. Value 8 is unused. */
enum class NuvraCommStatus : int
{
    none = 0,
    openRequested = 1,
    opening = 2,
    openingSuccess = 3,
    openingFailure = 4,
    closeRequested = 5,
    closing = 6,
    closingSuccess = 7,
    timedOut = 9,
    legacyFormatDetected = 10
};
