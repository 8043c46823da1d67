#pragma once

#include "content/library/MediaLocations.h"
#include "foundation/UiProperties.h"
#include "ui/framework/BrenvikDialogContent.h"
#include "ui/framework/TextButtonWithDrawableOnRight.h"

/** Base of the actions sheet a tile's "more" button opens for one library
    entry: a narrow rounded panel at the window's right edge with one 45-px
    row per action. It builds the five action buttons and wires "View
    details"; the preset and song sheets label, wire and choose the others.
    updateLocations finds out where the entry's copies are. */
class LibraryTileListActionsDialogContent : public BrenvikDialogContent
{
public:
    static constexpr float panelWidth = 200.0f;
    static constexpr float rowHeight = 45.0f;
    static constexpr float rightMargin = 7.0f;

    LibraryTileListActionsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                         const juce::ValueTree& persistentDeviceTree,
                                         const juce::ValueTree& runtimeDeviceTree);
    ~LibraryTileListActionsDialogContent() override;

    void resizedDerived() override;
    juce::Rectangle<float> getOpaqueBounds() const override;
    float getHeightProportion() const override { return 0.4f; }

    /** How many buttons the sheet shows. */
    virtual int getNumButtons() const = 0;

    /** The buttons to show, top to bottom. */
    virtual juce::Array<juce::Component*> getButtons() = 0;

    /** Opens the entry's metadata sheet. */
    virtual void goToMetaData() = 0;

    /** Sets the four flags for the entry and the instrument connected now,
        and enables duplicate and delete exactly when there is a local copy. */
    void updateLocations (const juce::Uuid& uuid, const MediaLocations& locations);

    const juce::Uuid& getEntryUuid() const { return viewUuid; }

    UiProperties uiProperties;
    TextButtonWithDrawableOnRight detailsButton { "detailsButton", juce::Justification::centredLeft };
    TextButtonWithDrawableOnRight playButton { "playButton", juce::Justification::centredLeft };
    TextButtonWithDrawableOnRight copyFromLumoButton { "copyFromLumoButton", juce::Justification::centredLeft };
    TextButtonWithDrawableOnRight duplicateButton { "duplicateButton", juce::Justification::centredLeft };
    TextButtonWithDrawableOnRight deleteButton { "deleteButton", juce::Justification::centredLeft };

    bool isLocal = false;
    bool isOnDevice = false;
    bool crcsMatch = false;
    bool deviceCopyDiffers = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryTileListActionsDialogContent)
};
