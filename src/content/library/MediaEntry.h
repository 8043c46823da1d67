#pragma once

#include "foundation/ValueTreeWrapper.h"

/** The record at the root of every library item (presets and songs): the
    item's identity, metadata, flags and cover reference. */
class MediaEntry : public ValueTreeWrapper
{
public:
    static const juce::Identifier uuidId;
    static const juce::Identifier urlId;
    static const juce::Identifier nameId;
    static const juce::Identifier descriptionId;
    static const juce::Identifier artistId;
    static const juce::Identifier tagListId;
    static const juce::Identifier visualsId;
    static const juce::Identifier coverArtId;
    static const juce::Identifier coverImageRefId;
    static const juce::Identifier readOnlyId;
    static const juce::Identifier factoryId;

    /** Wraps an existing tree: the record takes the tree's type and refers to
        that very tree; nothing in it is written. */
    explicit MediaEntry (const juce::ValueTree& tree);
    ~MediaEntry() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaEntry)
};
