/*
 * Carries a song tree inside a view's properties, so that a dialog opened by name can find its
 * song. getKvpWithSongEntryContext wraps the tree in a reference-counted object and stores it in a
 * context node; getSongTree looks that node up among the children and unwraps it.
 */
#include "ui/library/SongEntryContext.h"

#include "ui/framework/BrenvikViewProperties.h"

const juce::Identifier SongEntryContext::SongEntryContextId ("SongEntryInfo");
const juce::Identifier SongEntryContext::ValueTreePointerPropertyId ("valueTreePointer");

namespace
{
/** The song reference a "valueTreePointer" property holds. */
struct SongReference : public juce::ReferenceCountedObject
{
    explicit SongReference (const juce::ValueTree& t) : song (t) {}
    const juce::ValueTree song;
};
} // namespace

SongEntryContext::SongEntryContext() : ValueTreeWrapper (SongEntryContextId) {}

void SongEntryContext::initValueTree()
{
    setValue (0, ValueTreePointerPropertyId, false);
}

juce::ValueTree SongEntryContext::getKvpWithSongEntryContext (const juce::String& viewName, const juce::Uuid& uuid,
                                                              const juce::ValueTree& song,
                                                              NavigateOutProperty::Id navigateOut)
{
    BrenvikViewProperties properties (viewName, TransitionProperty::easeBottom, true);
    properties.setNavigateOut (navigateOut, true);
    properties.setValue (uuid.toString(), BrenvikViewProperties::uuidId, true);

    SongEntryContext context;
    context.wrapOrCreate (properties.valueTree);
    // The property shares ownership of the reference object, which lives as long as a var holds
    // it. A ValueTree copy refers to the same underlying node, so the receiver works on the song
    // itself.
    context.valueTree.setProperty (ValueTreePointerPropertyId, juce::var (new SongReference (song)), nullptr);
    return properties.valueTree;
}

juce::ValueTree SongEntryContext::getSongTree (const juce::ValueTree& viewProperties)
{
    const auto context = viewProperties.getChildWithName (SongEntryContextId);
    // A missing context gives an invalid tree without properties, and the initial 0 holds no
    // object; in both cases the cast yields null and an invalid tree is returned, which callers
    // must check.
    if (auto* reference = dynamic_cast<SongReference*> (context.getProperty (ValueTreePointerPropertyId).getObject()))
        return reference->song;
    return {};
}
