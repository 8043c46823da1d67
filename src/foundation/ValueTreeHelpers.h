#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Queries that records and their owners use to find related nodes. */
namespace ValueTreeHelpers
{
/** The first direct child for which the predicate holds; invalid when none. */
juce::ValueTree findChild (const juce::ValueTree& tree, const std::function<bool (const juce::ValueTree&)>& predicate);

/** The nearest ancestor of the type, starting with the parent; invalid when none. */
juce::ValueTree getParentOfType (const juce::ValueTree& tree, const juce::Identifier& type);

/** The topmost ancestor's first direct child of the type; invalid for a root. */
juce::ValueTree getTypeFromRoot (const juce::ValueTree& tree, const juce::Identifier& type);
} // namespace ValueTreeHelpers
