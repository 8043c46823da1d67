#pragma once

/** The animation with which a view enters and, reversed, leaves the screen. */
struct TransitionProperty
{
    enum Id
    {
        noTransition = 0,
        easeLeft = 1,
        easeRight = 2,
        easeBottom = 3,
        fade = 4
    };
};
