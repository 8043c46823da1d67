#include "firmware/IntelHexReader.h"

#include <cstring>

namespace
{
// Any character that is not a hex digit reads as 0; the checksum then
// normally fails.
uint8_t hexDigit (uint8_t c)
{
    if (c >= '0' && c <= '9')
        return (uint8_t) (c - '0');
    if (c >= 'a' && c <= 'f')
        return (uint8_t) (c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (uint8_t) (c - 'A' + 10);
    return 0;
}

uint8_t hexByte (const uint8_t* p)
{
    return (uint8_t) ((hexDigit (p[0]) << 4) | hexDigit (p[1]));
}

constexpr size_t recordOverhead = 11; // ":" + count + address + type + checksum
constexpr char endOfFileRecord[] = ":00000001FF";
} // namespace

bool IntelHexReader::parse (const void* text, size_t size)
{
    segments.clear();
    ends.clear();
    hasCurrent = false;
    currentEnd = 0;
    upperLinearAddress = 0;

    const auto* bytes = static_cast<const uint8_t*> (text);
    data.assign (bytes, bytes + size);

    if (size == 0 || data[0] != ':')
        return false;

    const uint8_t* const end = data.data() + size;
    const uint8_t* record = data.data();

    for (;;)
    {
        const auto remaining = (size_t) (end - record);
        if (remaining < recordOverhead)
            return false;

        const uint8_t count = hexByte (record + 1);
        const uint8_t addressHigh = hexByte (record + 3);
        const uint8_t addressLow = hexByte (record + 5);
        const uint8_t type = hexByte (record + 7);

        const size_t recordLength = recordOverhead + 2 * (size_t) count;
        if (recordLength > remaining || type > 5)
            return false;

        if (type == 1 && std::memcmp (record, endOfFileRecord, recordOverhead) == 0)
            return true;

        unsigned sum = (unsigned) count + addressHigh + addressLow + type;
        std::vector<uint8_t> payload (count);
        for (size_t i = 0; i < count; ++i)
        {
            payload[i] = hexByte (record + 9 + 2 * i);
            sum += payload[i];
        }

        const uint8_t checksum = hexByte (record + 9 + 2 * (size_t) count);
        if (((sum + checksum) & 0xFF) != 0)
            return false;

        const auto bigEndian = [&payload] (size_t n)
        {
            uint32_t v = 0;
            for (size_t i = 0; i < n && i < payload.size(); ++i)
                v = (v << 8) | payload[i];
            return v;
        };

        switch (type)
        {
            case 0:
                addData (((uint32_t) upperLinearAddress << 16) | ((uint32_t) addressHigh << 8) | addressLow,
                         payload.data(), payload.size());
                break;
            case 2:
                segmentBase = (uint16_t) bigEndian (2);
                break;
            case 3:
                startSegmentAddress = bigEndian (4);
                break;
            case 4:
                upperLinearAddress = (uint16_t) bigEndian (2);
                break;
            case 5:
                startLinearAddress = bigEndian (4);
                break;
            default:
                break; // a type-1 record that is not the standard end of file
        }

        // The next record starts at the next ":"; a valid image never runs out
        // before its end-of-file record.
        const uint8_t* next = record + recordLength;
        while (next < end && *next != ':')
            ++next;
        if (next >= end)
            return false;
        record = next;
    }
}

void IntelHexReader::leaveCurrent()
{
    if (hasCurrent)
        ends.emplace (currentEnd, current->first);
    hasCurrent = false;
}

void IntelHexReader::addData (uint32_t address, const uint8_t* bytes, size_t count)
{
    if (! (hasCurrent && currentEnd == address))
    {
        leaveCurrent();
        // Of the segments ending where the record starts, the one of the
        // lowest start takes it.
        if (const auto found = ends.lower_bound ({ address, 0 }); found != ends.end() && found->first == address)
        {
            current = segments.find (found->second);
            ends.erase (found);
            hasCurrent = true;
        }
        else
        {
            // A record at the start of an existing segment that continues none
            // overwrites that segment's first bytes, as a later write to the
            // same flash would.
            auto [it, inserted] = segments.try_emplace (address);
            current = it;
            hasCurrent = true;
            if (! inserted)
            {
                auto& existing = it->second;
                ends.erase ({ (uint64_t) address + existing.size(), address });
                const auto overlap = count < existing.size() ? count : existing.size();
                if (overlap > 0)
                    std::memcpy (existing.data(), bytes, overlap);
                existing.insert (existing.end(), bytes + overlap, bytes + count);
                // Only a segment whose end is where this record ended goes on taking data.
                hasCurrent = existing.size() == count;
                currentEnd = (uint64_t) address + count;
                if (! hasCurrent)
                    ends.emplace ((uint64_t) address + existing.size(), address);
                return;
            }
        }
    }

    current->second.insert (current->second.end(), bytes, bytes + count);
    currentEnd = (uint64_t) address + count;
}

void IntelHexReader::forEachSegment (const std::function<void (uint32_t, const uint8_t*, size_t)>& f) const
{
    for (const auto& [address, bytes] : segments)
        f (address, bytes.data(), bytes.size());
}
