/*
 * Searches a small tree with the ValueTreeHelpers functions: by predicate among children, upwards
 * by type, and by type starting from the root. A search without a match gives an invalid tree.
 */
#include "foundation/ValueTreeHelpers.h"

#include <gtest/gtest.h>

TEST (ValueTreeHelpersTest, FindsChildrenAncestorsAndTypesFromTheRoot)
{
    juce::ValueTree root ("Root"), a ("A"), b ("B"), a2 ("A"), leaf ("A");
    root.appendChild (a, nullptr);
    root.appendChild (b, nullptr);
    root.appendChild (a2, nullptr);
    b.appendChild (leaf, nullptr);
    a2.setProperty ("n", 2, nullptr);

    EXPECT_EQ (ValueTreeHelpers::findChild (root, [] (const juce::ValueTree& t) { return t.hasProperty ("n"); }), a2);
    EXPECT_FALSE (ValueTreeHelpers::findChild (root, [] (const juce::ValueTree&) { return false; }).isValid());
    EXPECT_FALSE (ValueTreeHelpers::findChild ({}, [] (const juce::ValueTree&) { return true; }).isValid());

    EXPECT_EQ (ValueTreeHelpers::getParentOfType (leaf, "Root"), root);
    EXPECT_FALSE (ValueTreeHelpers::getParentOfType (leaf, "A").isValid()); // never the tree itself
    EXPECT_FALSE (ValueTreeHelpers::getParentOfType (root, "Root").isValid());

    // The search begins at the root, so the leaf, itself of type "A", gets the root's first "A"
    // child and not itself or a2.
    EXPECT_EQ (ValueTreeHelpers::getTypeFromRoot (leaf, "A"), a);
    EXPECT_EQ (ValueTreeHelpers::getTypeFromRoot (a2, "B"), b);
    // Asked from the root itself, the result is invalid although the root has "A" children.
    EXPECT_FALSE (ValueTreeHelpers::getTypeFromRoot (root, "A").isValid());
}
