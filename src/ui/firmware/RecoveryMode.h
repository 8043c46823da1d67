#pragma once

/** Which loader volume the instrument shows while it is being restored. */
enum class RecoveryMode
{
    bootloaderVolume, // connection status 5
    fallbackVolume    // connection status 6
};
