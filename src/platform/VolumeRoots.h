#pragma once

#include <juce_core/juce_core.h>

/** The folders under which removable volumes are mounted: /media/$USER,
    /run/media/$USER and /mnt, in that order. Tests set folders of their own. */
class VolumeRoots
{
public:
    /** The roots in search order. */
    static juce::Array<juce::File> get();

    /** Searches these roots instead; an empty list restores the defaults. */
    static void set (const juce::Array<juce::File>& roots);

    /** The mounted volumes: the folders directly inside each root (hidden
        ones included, links followed), root by root, sorted by name. */
    static juce::Array<juce::File> listVolumes();

private:
    VolumeRoots() = delete;
};
