#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The persisted root ("PersistentRoot"): every setting that survives a
    restart lives below it; it is saved to "app.properties". */
class PersistentRootProperties : public ValueTreeWrapper
{
public:
    static const juce::Identifier PersistentRootPropertiesId;

    PersistentRootProperties() : ValueTreeWrapper (PersistentRootPropertiesId) {}
};
