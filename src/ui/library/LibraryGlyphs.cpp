#include "ui/library/LibraryGlyphs.h"

#include <map>

namespace
{
std::unique_ptr<juce::Drawable> makeGlyph (const juce::String&)
{
    // Stand-in until the house glyph set is in: a white ring on a 28 grid.
    juce::Path ring;
    ring.addEllipse (6.0f, 6.0f, 16.0f, 16.0f);
    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (ring);
    d->setFill (juce::Colours::transparentBlack);
    d->setStrokeFill (juce::Colours::white);
    d->setStrokeType (juce::PathStrokeType (2.0f));
    return d;
}

/** The drawings made so far, deleted with the framework's shutdown objects. */
struct GlyphCache : public juce::DeletedAtShutdown
{
    ~GlyphCache() override { instance = nullptr; }
    std::map<juce::String, std::unique_ptr<juce::Drawable>> glyphs;
    static GlyphCache* instance;
};
GlyphCache* GlyphCache::instance = nullptr;
} // namespace

const juce::Drawable& LibraryGlyphs::get (const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (GlyphCache::instance == nullptr)
        GlyphCache::instance = new GlyphCache();
    auto& slot = GlyphCache::instance->glyphs[name];
    if (slot == nullptr)
        slot = makeGlyph (name);
    return *slot;
}

std::unique_ptr<juce::Drawable> LibraryGlyphs::create (const juce::String& name)
{
    return get (name).createCopy();
}
