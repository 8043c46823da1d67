#pragma once

#include "content/records/ChildListRecord.h"

/** A part's modifiers in the packed form: "ModifierEntry" children in device
    order, with no stamp. */
class ModifierList : public ChildListRecord
{
public:
    ModifierList();

    inline static const juce::Identifier ModifierListId { "ModifierList" };

    /** Passes the children, whatever their type, to the visitor in order until
        it returns false. A child removed during the walk shows as an invalid
        tree for the indexes past the new end. */
    void forEachModifier (const std::function<bool (juce::ValueTree)>& visitor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierList)
};
