/*
 * Walks a juce::ValueTree up through getParent or across direct children. A miss gives an invalid
 * tree, never an error.
 */
#include "foundation/ValueTreeHelpers.h"

namespace ValueTreeHelpers
{
juce::ValueTree findChild (const juce::ValueTree& tree, const std::function<bool (const juce::ValueTree&)>& predicate)
{
    jassert (predicate != nullptr);
    if (! tree.isValid() || predicate == nullptr)
        return {};
    for (const auto& child : tree)
        if (predicate (child))
            return child;
    return {};
}

juce::ValueTree getParentOfType (const juce::ValueTree& tree, const juce::Identifier& type)
{
    for (auto p = tree.getParent(); p.isValid(); p = p.getParent())
        if (p.getType() == type)
            return p;
    return {};
}

juce::ValueTree getTypeFromRoot (const juce::ValueTree& tree, const juce::Identifier& type)
{
    // The climb begins at the parent, so a tree without one yields an invalid result even if it
    // has a matching child itself.
    auto root = tree.getParent();
    if (! root.isValid())
        return {};
    while (root.getParent().isValid())
        root = root.getParent();
    return root.getChildWithName (type);
}
} // namespace ValueTreeHelpers
