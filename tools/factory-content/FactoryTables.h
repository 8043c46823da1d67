#pragma once

#include "FactoryFile.h"

#include "audio/engine/EngineParameterTables.h"

#include <juce_data_structures/juce_data_structures.h>

/** Sets a property the application's own record already holds: a name the
    record does not know would be a property no part of the application reads. */
inline void setKnown (juce::ValueTree& node, const juce::Identifier& id, const juce::var& value)
{
    if (! node.hasProperty (id))
        FactoryStaging::fail ("the " + node.getType().toString() + " record has no \"" + id.toString() + "\"");
    node.setProperty (id, value, nullptr);
}

/** Writes every parameter of an engine block into a patch node as the engine
    reads it back (signed rows as signed numbers). Into a record's node only
    the properties the record holds are written, unless known is false. */
inline void writeEngineTable (juce::ValueTree& node, const PatchParameterTable& table, const uint8_t* bytes,
                              bool known = true)
{
    for (int i = 0; i < table.numRows; ++i)
    {
        if (table[i].isReserved())
            continue;
        const juce::Identifier id (table[i].id);
        if (known)
            setKnown (node, id, table[i].read (bytes[i]));
        else
            node.setProperty (id, table[i].read (bytes[i]), nullptr);
    }
}
