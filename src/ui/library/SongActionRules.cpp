/*
 * Builds the sheet's rows in display order, with play placed directly after details when the
 * instrument holds the song.
 */
#include "ui/library/SongActionRules.h"

std::vector<SongActionRules::Action> SongActionRules::listedActions (bool isOnDevice)
{
    std::vector<Action> actions { Action::details };
    if (isOnDevice)
        actions.push_back (Action::play);
    actions.insert (actions.end(), { Action::duplicate, Action::share, Action::remove });
    return actions;
}
