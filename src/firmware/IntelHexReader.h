#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

/** Turns the text of an Intel HEX firmware file into memory segments: runs of
    bytes contiguous in the target's address space, keyed by their start
    address. Handles the six record types with 32-bit linear addressing; the
    segment-addressing records are kept but never move data. Bad input only
    ever makes the parse fail. Framework-free, so the fuzz target builds it
    alone. */
class IntelHexReader
{
public:
    using Segments = std::map<uint32_t, std::vector<uint8_t>>;

    /** True when text is a valid image ending in the standard end-of-file
        record; segments then holds the image. */
    bool parse (const void* text, size_t size);

    /** Calls f (start address, bytes, length) for every segment in ascending order. */
    void forEachSegment (const std::function<void (uint32_t, const uint8_t*, size_t)>& f) const;

    /** The parsed image in ascending address order. */
    Segments segments;

    uint16_t upperLinearAddress = 0;
    uint16_t segmentBase = 0;
    uint32_t startSegmentAddress = 0;
    uint32_t startLinearAddress = 0;

    /** The text of the last parse. */
    std::vector<uint8_t> data;

private:
    void addData (uint32_t address, const uint8_t* bytes, size_t count);

    /** Puts the segment taking data back among the ends, before another takes over. */
    void leaveCurrent();

    Segments::iterator current;
    bool hasCurrent = false;
    uint64_t currentEnd = 0;

    /** The end and the start of every segment but the one taking data, in
        that order: the segments a record continues are found in logarithmic
        time, the lowest start first, however many records came before. */
    std::set<std::pair<uint64_t, uint32_t>> ends;
};
