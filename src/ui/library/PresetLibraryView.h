#pragma once

#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/framework/ModeButton.h"
#include "ui/library/LibraryView.h"
#include "ui/library/PresetLibraryTileList.h"

#include <memory>
#include <vector>

/** The preset library screen: one page of preset tiles per instrument part
    and a row of the four part buttons below. The page shown is always the
    instrument's active part: a part button writes "activeMode", and a part
    change reported by the instrument turns the page and the title. The
    "Made by you" and "Templates" pills show only when the part has presets
    of that kind, and "Templates" never alone. */
class PresetLibraryView : public LibraryView, public juce::ValueTree::Listener
{
public:
    static const juce::String BrenvikViewName; // "PRESETS"

    /** One part's page: its grid, part button and viewport. */
    struct ModeContent
    {
        ModeContent (LumoMode::ModeId part, PresetLibraryView& owner);
        ~ModeContent();

        LumoMode::ModeId modeId;
        PresetLibraryTileList tileList;
        ModeButton modeButton;
        juce::Viewport viewport;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeContent)
    };

    PresetLibraryView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                       const juce::ValueTree& runtimeDeviceTree);
    ~PresetLibraryView() override;

    juce::ValueTree getBrenvikViewPropertyVT (const juce::String& viewName, const juce::ValueTree& item,
                                              bool asDialog) const override;
    LibraryTileListBase* getLibraryTileList() override;
    juce::Viewport* getLibraryViewPort() override;
    void onFilterChange (const juce::String& filterString) override;
    void resizedDerived (juce::Rectangle<int> area) override;
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void updateTitle();
    void updateFilterButtons() override;

    /** A preset added to or removed from any part's list recounts the pills. */
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override;

    /** The page of a part; null when there is none. */
    ModeContent* getContent (LumoMode::ModeId part) const;
    ModeContent* getActiveContent() const { return getContent (getActiveMode()); }
    const std::vector<std::unique_ptr<ModeContent>>& getContents() const { return contents; }

    LumoMode::ModeId getActiveMode() const;

    /** The title for a part: "XYZ Presets" with the part's short name. */
    static juce::String makeTitle (int part);

    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };

private:
    void openView (const juce::String& viewName, const juce::ValueTree& item, bool asDialog);
    void showActivePage();

    CommProperties ownCommProperties;
    std::vector<std::unique_ptr<ModeContent>> contents;
    juce::ValueTree presetLibraryTree;
    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibraryView)
};
