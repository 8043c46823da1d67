#pragma once

#include "foundation/ValueTreeWrapper.h"

#include <cmath>
#include <functional>
#include <vector>

/** One row of a patch record's parameter table: the property and the record's
    callback member for it. The tables keep the parameters in the instrument's
    order, which the patch field map walks. */
template <typename Record>
struct LumoPatchParameter
{
    using ByteCallback = std::function<void (juce::uint8)>;

    const juce::Identifier& id;
    ByteCallback Record::*callback;

    /** A stored value as the instrument's byte: numbers truncated, texts read
        as decimal integers, bools 0 or 1, then the low 8 bits. */
    static juce::uint8 toByte (const juce::var& value)
    {
        if (value.isDouble())
        {
            const double d = value;
            if (! std::isfinite (d) || std::abs (d) >= 9.0e18)
                return 0;
            return (juce::uint8) (juce::int64) d;
        }
        return (juce::uint8) (juce::int64) value;
    }

    /** Writes 0 into every parameter, in table order, unheard by the writer. */
    static void writeDefaults (Record& record, const std::vector<LumoPatchParameter>& table)
    {
        for (const auto& row : table)
            record.setValue (0, row.id, false);
    }

    /** Calls the callback of the changed parameter with the value read from
        the record's own node; other properties and empty callbacks do nothing. */
    static void dispatch (Record& record, const std::vector<LumoPatchParameter>& table,
                          const juce::Identifier& property)
    {
        for (const auto& row : table)
        {
            if (row.id != property)
                continue;
            auto& callback = record.*(row.callback);
            if (callback)
                callback (toByte (record.valueTree.getProperty (property)));
            return;
        }
    }
};
