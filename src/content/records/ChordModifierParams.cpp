/*
 * Starts a new record with both default chord lists, stored as plain text.
 */
#include "content/records/ChordModifierParams.h"

ChordModifierParams::ChordModifierParams() : ValueTreeWrapper (ChordParamsId) {}

void ChordModifierParams::initValueTree()
{
    setValue (defaultMajorChords, MajorChordListId, true);
    setValue (defaultMinorChords, MinorChordListId, true);
}
