// Part tunings: tuning texts to SETs, their reads, and the default tuning a
// failed read puts in place.

#include "content/records/DecimalText.h"
#include "device/protocol/LumoComm.h"

namespace
{
using Set = LumoCommandSet;
using P = LumoDeviceProperties;
} // namespace

std::vector<juce::uint8> LumoComm::tuningBytes (const juce::String& tuning)
{
    std::vector<juce::uint8> notes;
    if (tuning.isEmpty())
        return notes;

    // Split at every comma: empty tokens stay (they send 0).
    int start = 0;
    for (;;)
    {
        const int comma = tuning.indexOfChar (start, ',');
        const auto token = comma < 0 ? tuning.substring (start) : tuning.substring (start, comma);
        // Only the low 8 bits go out: values above 255 wrap, negative ones
        // give their two's complement byte.
        notes.push_back ((juce::uint8) (DecimalText::readLeadingInt (token) & 0xff));
        if (comma < 0)
            break;
        start = comma + 1;
    }
    return notes;
}

juce::String LumoComm::getDefaultTuning (int part)
{
    switch (part)
    {
        case LumoMode::Drums:
            return "36, 38, 42, 49, 43, 45, 70, 51";
        case LumoMode::Bass:
        case LumoMode::Chords:
            return "48, 50, 52, 53, 55, 57, 59, 60";
        case LumoMode::Lead:
            return "60, 62, 64, 67, 69, 72, 74, 76";
        default:
            return {};
    }
}

void LumoComm::queueModeTuning (ModeId part, const juce::String& tuning)
{
    queueSetting ("queueModeTuning", Set::kGroupState, Set::tuningParameter (part), tuningBytes (tuning),
                  "queueModeTuning failure");
}

void LumoComm::queueRequestTuning (ModeId part)
{
    queueRequest ("queueRequestTuning", Set::kGroupState, Set::tuningParameter (part),
                  reportingFailureAndRestoring ("queueRequestTuning failure",
                                                [part, tuning = getDefaultTuning (part)] (P& p)
                                                { p.setTuning (part, tuning, false); }));
}
