#pragma once

/** How a dialog unwinds the view stack when it closes. */
struct NavigateOutProperty
{
    enum Id
    {
        goBackOnce = 0,
        goBackTwice = 1,
        dontGoBack = 2
    };
};
