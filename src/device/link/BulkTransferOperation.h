#pragma once

#include "device/link/BlobTypes.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** One bulk transfer between the application and the instrument: the blocks
    to push (or the request blocks of a pull), where the transfer stands, and
    what to do when a pull ends. Copied into the link's bulk queue. */
struct BulkTransferOperation
{
    using Blocks = std::vector<std::vector<juce::uint8>>;

    /** The save step's "none" parameter. */
    static constexpr juce::uint16 noSaveParameter = 0xFFFF;

    juce::uint16 blobType = TYPE_NONE;
    juce::uint16 saveParameter = noSaveParameter;
    juce::uint32 blockIndex = 0; // a long pull has more than 65535 blocks
    bool blockComplete = true;
    juce::uint16 blockOffset = 0;
    Blocks blocks;
    bool isPull = false;
    bool tolerateTxFailure = false;
    bool lengthPrefixed = false;
    std::function<void (Blocks)> onComplete;
    std::function<bool()> isFinished;

    /** When set, each received block of a pull goes here as it arrives
        (after a length prefix was taken off) and is not kept: onComplete then
        gets no blocks. Lets a long pull be written away block by block
        instead of being held whole. Called with no lock of the link held. */
    std::function<void (const std::vector<juce::uint8>&)> onBlock;

    /** When set, a length-prefixed pull tells it the total its first answer
        announced, before the first block: a pull that ends short of it can
        be told from a whole one. Called with no lock of the link held. */
    std::function<void (juce::uint32)> onLengthAnnounced;

    /** When set, told once that the transfer failed (a refused command, a
        failed or timed-out status, a tolerated transmit failure too, a bound
        passed): onComplete then never comes. An event of its own on "commsEventThread", behind the
        callbacks of the transfers before it, with no lock of the link held.
        A link reset drops the transfer without telling it. */
    std::function<void()> onFailure;

    /** Set by the link when the operation is queued: tells it from a later
        one while no lock is held. */
    juce::uint64 serial = 0;
};
