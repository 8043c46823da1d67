#pragma once

#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedInstrument.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

/** The content a simulated instrument holds for the command layer's bulk
    reads, and the answers it gives to their request blocks: the five sound
    patch blocks, and per part the modifiers, seekers, loop metadata and
    events and the three curve records, each answer behind the head and CRC
    the instrument puts in front of it. Installed as a bulk endpoint's pull
    source. */
class SimulatedContentSource
{
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr int numParts = 4; // by ModeId: Drums, Bass, Chords, Lead

    struct PartContent
    {
        std::vector<Bytes> modifiers; // 177 bytes each
        std::vector<Bytes> seekers;   // 28 bytes each
        Bytes loopMetadata;           // 20 bytes
        Bytes loopEvents;             // up to 4096 bytes
        Bytes bezierCurves;           // 256 bytes
        Bytes eventCurves;            // 14 bytes
        Bytes gestureCurves;          // 47 bytes
    };

    /** Content with a pattern of its own in every record, seeded by seed. */
    explicit SimulatedContentSource (int seed = 1);

    /** Makes this content the endpoint's answer to every pull. */
    void install (SimulatedBulkEndpoint& endpoint);

    /** Gives the instrument an answer to every GET of a song pull: song
        name, tempo, key, scale, checksums, and each part's mix, quantization,
        preset name and tuning. */
    static void setSongValues (SimulatedInstrument& instrument);

    /** Replaces a part's modifier records while the instrument may be
        answering: under the lock its answers read them with. */
    void setModifiers (int part, std::vector<Bytes> records);

    /** The answer to one pull request block. */
    Bytes answer (const SimulatedBulkEndpoint::Block& request) const;

    std::array<Bytes, 5> patchBlocks; // by block index, the 3-byte head included

    /** While set, every content answer carries a CRC that does not match it. */
    std::atomic<bool> corruptCrcs { false };
    std::array<PartContent, numParts> parts;

    /** The part (ModeId) a request names by its instrument index, -1 if none. */
    static int partOf (const Bytes& request);

    /** A pattern of count bytes, seeded. */
    static Bytes pattern (size_t count, int seed);

private:
    mutable std::mutex lock;
};
