/*
 * Builds the three-byte records of a part's write-back queue and merges a new one into the entries
 * still waiting.
 */
#include "device/protocol/audioEngineSetCommandData.h"

#include <algorithm>

namespace
{
bool isUpdate (const audioEngineSetCommandData::Record& record)
{
    // The two bytes are kAudioEngineUpdateSynthPatch, 0x0001, high byte first; the part in the
    // third byte plays no role here.
    return record[0] == 0x00 && record[1] == 0x01;
}
} // namespace

audioEngineSetCommandData::Record audioEngineSetCommandData::fieldWrite (juce::uint16 field, juce::uint8 value)
{
    return Record { (juce::uint8) (field >> 8), (juce::uint8) (field & 0xff), value };
}

audioEngineSetCommandData::Record audioEngineSetCommandData::updateSynthPatch (juce::uint8 part)
{
    return Record { 0x00, 0x01, part };
}

void audioEngineSetCommandData::file (const Record& record)
{
    if (isUpdate (record))
    {
        if (entries.empty() || entries.back() != record)
            entries.push_back (record);
        return;
    }

    // With field A at 1 and then an update waiting, filing A as 2 leaves A at 2, then the update.
    const auto waiting = std::find_if (entries.begin(), entries.end(),
                                       [&record] (const Record& r) { return r[0] == record[0] && r[1] == record[1]; });
    if (waiting != entries.end())
        (*waiting)[2] = record[2];
    else
        entries.push_back (record);
}
