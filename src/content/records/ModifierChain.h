#pragma once

#include "content/records/ChildListRecord.h"

/** One chain of readable modifiers: its "ModifierEntry" children and a
    compatibility stamp. */
class ModifierChain : public ChildListRecord
{
public:
    ModifierChain();

    inline static const juce::Identifier ModifierChainId { "ModifierChain" };
    inline static const juce::Identifier ChainIndexPropertyId { "chainIndex" };

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierChain)
};
