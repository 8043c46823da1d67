#pragma once

#include "firmware/AvailableUpdate.h"

#include <functional>
#include <memory>

/** Downloads the package of one feed entry and verifies it: a size this
    machine can hold, a permitted address, and the length and SHA-256 digest
    the feed gives. A package that cannot be checked is never taken. */
class FirmwarePackageDownload
{
public:
    enum class Outcome
    {
        verified,         // package holds the bytes
        unableToDownload, // not permitted, not held, not answered or cut short
        invalid,          // no digest to check it by, or one it does not match
        stopped           // the run was asked to end before the download began
    };

    struct Result
    {
        Outcome outcome = Outcome::unableToDownload;
        std::unique_ptr<juce::MemoryBlock> package;
    };

    /** Downloads and verifies entry's package; shouldStop ends the download
        early (a download cut short is unableToDownload). */
    static Result fetch (const AvailableUpdate& entry, const std::function<bool()>& shouldStop);

private:
    FirmwarePackageDownload() = delete;
};
