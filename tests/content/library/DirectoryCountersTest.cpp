/*
 * Checks that counters and skip flags are kept by instrument name in a tree reached from the
 * caller's persistent one. The steps share that tree, so later expectations build on earlier
 * writes. Since -1 is both the reading for an absent counter and a storable value, presence is
 * tested separately.
 */
#include "content/library/DirectoryCounters.h"

#include <gtest/gtest.h>

namespace
{
using DC = DirectoryCounters;

TEST (DirectoryCounters, CountersAreKeptPerInstrumentAndTellPresenceFromMinusOne)
{
    juce::ValueTree persistent ("PavonaType");
    DC counters;
    counters.wrapOrCreate (persistent);

    EXPECT_EQ (counters.getDirCounter ("A", DC::presetDirId), -1);
    // An absent counter never counts as unchanged, even against the -1 that getDirCounter just
    // returned for it.
    EXPECT_FALSE (counters.isDirCounterUnchanged ("A", DC::presetDirId, -1));

    // A skip flag before any counter is lost.
    counters.setSkipSongDirScan ("A", true);
    EXPECT_FALSE (counters.getDeviceChild ("A").isValid());

    counters.addOrSetDeviceDirCounter ("A", DC::songDirId, 4);
    EXPECT_EQ (counters.getDirCounter ("A", DC::presetDirId), -1);
    EXPECT_FALSE (counters.hasDirCounter ("A", DC::presetDirId));
    EXPECT_TRUE (counters.isDirCounterUnchanged ("A", DC::songDirId, 4));
    // The flag lost above does not reappear once a counter has created A's child.
    EXPECT_FALSE (counters.getSkipDirScan ("A", DC::skipSongDirScanId));

    // An instrument reporting FFFFFFFF is stored like any other value.
    counters.addOrSetDeviceDirCounter ("B", DC::presetDirId, (int) 0xffffffffu);
    // The cast turns 0xffffffff into -1, the same reading as A's absent preset counter.
    EXPECT_TRUE (counters.hasDirCounter ("B", DC::presetDirId));
    EXPECT_TRUE (counters.isDirCounterUnchanged ("B", DC::presetDirId, -1));
    EXPECT_FALSE (counters.isDirCounterUnchanged ("B", DC::presetDirId, 0));

    counters.setSkipPresetDirScan ("B", true);
    counters.setSkipSamplePoolDirScan ("B", true);
    EXPECT_TRUE (counters.getSkipDirScan ("B", DC::skipPresetDirScanId));
    EXPECT_TRUE (counters.getSkipDirScan ("B", DC::skipSamplePoolDirScanId));
    EXPECT_FALSE (counters.getSkipDirScan ("A", DC::skipPresetDirScanId));
    EXPECT_TRUE (counters.isDirCounterUnchanged ("A", DC::songDirId, 4));

    // The tree is what the persisted settings save and restore.
    const auto restored = juce::ValueTree::fromXml (*persistent.createXml());
    DC again;
    again.wrap (restored);
    // XML keeps properties as text, so the restored "4" must still read as a number.
    EXPECT_EQ (again.getDirCounter ("A", DC::songDirId), 4);
    EXPECT_TRUE (again.hasDirCounter ("B", DC::presetDirId));
}
} // namespace
