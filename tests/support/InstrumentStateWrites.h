#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"

#include <juce_data_structures/juce_data_structures.h>

#include <set>

/** The file, slot, counter and completion-token writes made into the state
    and connection trees below a root, in order: a file command with the path
    it names ("fileOpenForWrite /Presets/Bass|x"), the others by name alone.
    What a view or a library asks of the instrument, read off the trees the
    protocol layer listens to. */
struct InstrumentStateWrites : juce::ValueTree::Listener
{
    explicit InstrumentStateWrites (juce::ValueTree root) : tree (root) { tree.addListener (this); }
    ~InstrumentStateWrites() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
    {
        using P = LumoDeviceProperties;
        static const std::set<juce::Identifier> named { P::FileCreateDirectoryPropertyId, P::FileOpenForWritePropertyId,
                                                        P::FileDeleteFilePropertyId, P::FileOpenForReadPropertyId,
                                                        P::FileListDirectoryPropertyId };
        static const std::set<juce::Identifier> plain { P::FileWritePropertyId,
                                                        P::FileClosePropertyId,
                                                        P::FileReadPropertyId,
                                                        P::RequestPresetDirWriteCounterPropertyId,
                                                        P::RequestSamplePoolDirWriteCounterPropertyId,
                                                        P::AssignBassPresetToSlotPropertyId,
                                                        P::SelectBassPresetSlotPropertyId,
                                                        CommProperties::RequestUserCallbackPropertyId };
        if (named.count (id) != 0)
            heard.add (id.toString() + " " + changed.getProperty (id).toString());
        else if (plain.count (id) != 0)
            heard.add (id.toString());
    }

    /** The writes heard since the last call, joined by ", ". */
    juce::String take()
    {
        const auto text = heard.joinIntoString (", ");
        heard.clear();
        return text;
    }

    juce::ValueTree tree;
    juce::StringArray heard;
};
