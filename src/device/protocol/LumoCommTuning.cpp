// Part tunings: tuning texts to SETs, their reads, and the default tuning a
// failed read puts in place.

#include "device/protocol/LumoComm.h"

namespace
{
using Set = LumoCommandSet;
using P = LumoDeviceProperties;

/** A token as an integer: leading blanks, an optional sign, the digits up to
    the first other character; no digits give 0. Kept modulo 2^32, since
    only the low 8 bits are sent. */
juce::uint32 tokenValue (const juce::String& token)
{
    auto p = token.getCharPointer();
    while (! p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    juce::uint32 value = 0;
    for (; ! p.isEmpty() && p.isDigit(); ++p)
        value = value * 10u + (juce::uint32) (*p - '0');
    return negative ? 0u - value : value;
}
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
        notes.push_back ((juce::uint8) (tokenValue (token) & 0xff));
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
