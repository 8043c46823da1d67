/*
 * Defines the identifier the constructor hands to ValueTreeWrapper for this root.
 */
#include "foundation/PersistentRootProperties.h"

const juce::Identifier PersistentRootProperties::PersistentRootPropertiesId ("PersistentRoot");
