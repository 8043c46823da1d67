#pragma once

#include <cstddef>

/** The factory content the application carries: a zip archive of songs,
    presets, a sample pool and cover images, unpacked into the shared
    "Common" folder at every start.

    The archive is made at build time by the factory-content tool (under
    tools/), which writes its files with the application's own records, and
    is compiled into the program as one byte array. The definitions of these
    two functions are that generated source (the lumo2_factory_content
    library), so every program that starts a device instance links it. */
struct FactoryContentBundle
{
    /** The archive's first byte, in the program's read-only memory. */
    static const void* getData();

    /** The archive's length in bytes. */
    static size_t getSize();
};
