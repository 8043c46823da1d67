#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** The rules of the song actions sheet, kept apart from the view: which
    rows it lists and which of them are enabled, from where the song's copies
    are and what kind of song it is. */
class SongActionRules
{
public:
    enum class Action
    {
        details,
        play,
        duplicate,
        share,
        remove
    };

    static constexpr int rowHeight = 45;

    /** The rows top to bottom: "Play" only while the instrument holds the song. */
    static std::vector<Action> listedActions (bool isOnDevice);

    /** The sheet's height for that many rows. */
    static int getSheetHeight (int numRows) { return rowHeight * numRows; }

    static bool isDuplicateEnabled (bool isLocal) { return isLocal; }

    /** Only a local song the user made may be deleted. */
    static bool isDeleteEnabled (bool isLocal, bool readOnly, bool factory)
    {
        return isLocal && ! readOnly && ! factory;
    }

    /** A song is exported from its local copy: one the instrument alone
        holds has no loops here to export. */
    static bool isShareEnabled (bool isLocal) { return isLocal; }

private:
    SongActionRules() = delete;
};
