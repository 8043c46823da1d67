#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The version stamp of a list of readable modifiers or seekers. */
class CompatibilityEntry : public ValueTreeWrapper
{
public:
    CompatibilityEntry();

    inline static const juce::Identifier CompatibilityEntryId { "Compatibility" };
    inline static const juce::Identifier MajorVersionId { "majorVersion" };
    inline static const juce::Identifier MinorVersionId { "minorVersion" };

    /** A standalone stamp node holding the two versions. */
    static juce::ValueTree create (int majorVersion, int minorVersion);

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompatibilityEntry)
};
