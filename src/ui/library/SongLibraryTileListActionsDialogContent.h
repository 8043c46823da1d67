#pragma once

#include "content/library/MediaLocations.h"
#include "content/library/SongLibrary.h"
#include "content/library/SongLibraryInterface.h"
#include "foundation/MessageThreadPoster.h"
#include "ui/library/LibraryTileListActionsDialogContent.h"

/** The song actions sheet: "View details", "Play" (while the instrument
    holds the song), "Duplicate", "Share" and "Delete", one 45-px row each.
    Duplicate needs a local copy, Delete a local song the user made; the
    location flags are taken when the sheet opens. */
class SongLibraryTileListActionsDialogContent : public LibraryTileListActionsDialogContent
{
public:
    static const juce::Colour deleteTextColour; // 0xffff2d55

    SongLibraryTileListActionsDialogContent (VoidFunction closeFunction, const juce::ValueTree& viewPropertiesTree,
                                             const juce::ValueTree& persistentDeviceTree,
                                             const juce::ValueTree& runtimeDeviceTree);
    ~SongLibraryTileListActionsDialogContent() override;

    int getNumButtons() const override;
    juce::Array<juce::Component*> getButtons() override;
    void goToMetaData() override;

    MediaLocations songLocations { MediaLocations::SongLocationsId };
    SongLibraryInterface songLibraryInterface;
    SongLibrary songLibrary;
    SongEntry entry;
    TextButtonWithDrawableOnRight shareButton { "shareButton", juce::Justification::centredLeft };
    TextButtonWithDrawableOnRight cloudButton { "cloudButton", juce::Justification::centredLeft };

private:
    void updateEnablement();
    void play();
    void duplicate();
    void share();
    void remove();

    MessageThreadPoster poster; // last: updates still queued are dropped first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibraryTileListActionsDialogContent)
};
