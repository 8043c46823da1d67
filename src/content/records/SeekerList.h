#pragma once

#include "content/records/ChildListRecord.h"

/** A part's seekers: "SeekerEntry" children in device order and, in the
    readable form, a compatibility stamp after them. */
class SeekerList : public ChildListRecord
{
public:
    SeekerList();

    inline static const juce::Identifier SeekerListId { "SeekerList" };

    /** Passes each "SeekerEntry" child to the visitor, in order; other children
        are skipped and the visitor's result does not stop the walk. */
    void forEachSeeker (const std::function<bool (juce::ValueTree)>& visitor);

protected:
    void initValueTree() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeekerList)
};
