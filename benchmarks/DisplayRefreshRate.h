#pragma once

/** The refresh rate the display named by $DISPLAY reports to its clients.
    A bare X server of a test reports none, and then the framework counts a
    window's frames at a rate of its own choosing; an owner's desktop
    reports its screen's mode, and announces the work area the framework
    needs before it reads the modes at all. */
namespace DisplayRefreshRate
{
/** Gives the server's one screen a mode of its size at hz, and announces
    the work area as a desktop does; with hz 0 it goes back to the server's
    own mode, which reports no rate, and announces none. The framework of
    this process reads the displays again. False when the server refused. */
bool set (int hz);
} // namespace DisplayRefreshRate
