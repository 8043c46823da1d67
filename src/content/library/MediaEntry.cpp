#include "content/library/MediaEntry.h"

const juce::Identifier MediaEntry::uuidId ("uuid");
const juce::Identifier MediaEntry::urlId ("url");
const juce::Identifier MediaEntry::nameId ("name");
const juce::Identifier MediaEntry::descriptionId ("description");
const juce::Identifier MediaEntry::artistId ("artist");
const juce::Identifier MediaEntry::tagListId ("tagList");
const juce::Identifier MediaEntry::visualsId ("Visuals");
const juce::Identifier MediaEntry::coverArtId ("CoverArt");
const juce::Identifier MediaEntry::coverImageRefId ("coverImageRef");
const juce::Identifier MediaEntry::readOnlyId ("readOnly");
const juce::Identifier MediaEntry::factoryId ("factory");

namespace
{
// Identifier refuses an empty text; an invalid tree gets a placeholder type.
juce::Identifier typeOf (const juce::ValueTree& tree)
{
    return tree.isValid() ? tree.getType() : juce::Identifier ("MediaEntry");
}
} // namespace

MediaEntry::MediaEntry (const juce::ValueTree& tree) : ValueTreeWrapper (typeOf (tree))
{
    valueTree = tree;
}
