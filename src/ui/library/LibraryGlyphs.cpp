/*
 * Keeps one drawing per glyph name and builds it at the first request. get hands out the shared
 * drawing, which callers must not keep past the framework's shutdown, while create gives the
 * caller a copy of its own.
 */
#include "ui/library/LibraryGlyphs.h"

#include "ui/framework/GlyphSet.h"

#include <map>

namespace
{
std::unique_ptr<juce::Drawable> makeGlyph (const juce::String& name)
{
    if (auto glyph = GlyphSet::createDrawable (name))
        return glyph;
    jassertfalse; // a glyph the set lacks: shown as nothing
    return std::make_unique<juce::DrawablePath>();
}

/** The drawings made so far, deleted with the framework's shutdown objects. */
struct GlyphCache : public juce::DeletedAtShutdown
{
    // Clearing the pointer keeps it from dangling once the framework has deleted the cache.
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
