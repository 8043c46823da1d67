#pragma once

#include "ui/library/LibraryView.h"
#include "ui/library/SongLibraryTileList.h"

/** The view "SONGS": the song library as one column of rows under the
    library screen's title, search box and pills. A song's cover opens its
    details, its "more" button its actions sheet, and the "New Song" row the
    new-song question. "Made by you" and "Templates" show only when the
    library has songs of those kinds. Opened over another screen (not as the
    home view) it shows a back button left of its title and goes back. */
class SongLibraryView : public LibraryView, public juce::ValueTree::Listener
{
public:
    static const juce::String BrenvikViewName; // "SONGS"

    SongLibraryView (const juce::ValueTree& viewPropertiesTree, const juce::ValueTree& persistentDeviceTree,
                     const juce::ValueTree& runtimeDeviceTree);
    ~SongLibraryView() override;

    juce::ValueTree getBrenvikViewPropertyVT (const juce::String& viewName, const juce::ValueTree& item,
                                              bool asDialog) const override;
    LibraryTileListBase* getLibraryTileList() override { return &libraryTileList; }
    juce::Viewport* getLibraryViewPort() override { return &libraryViewport; }
    bool canGoBack() override { return ! viewProperties.isHome(); }
    void onFilterChange (const juce::String& filterString) override;
    void resizedDerived (juce::Rectangle<int> area) override;
    void paint (juce::Graphics& g) override;

    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    /** Shows "Made by you" while a song is not read-only, and "Templates"
        while a song is read-only and "Made by you" shows. */
    void updateFilterButtons() override;

    /** Where the back button sits in a view of that size. */
    static juce::Rectangle<int> backButtonBoundsFor (int width, int height);

    juce::Viewport libraryViewport;
    SongLibraryTileList libraryTileList;
    juce::DrawableButton backButton { "back", juce::DrawableButton::ImageFitted };

private:
    void open (const juce::String& viewName, const juce::ValueTree& item, bool asDialog);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibraryView)
};
