// The edit buffer against the simulated instrument over the pseudo-terminal:
// the song library's save pulls the instrument's song through the real
// command layer, the buffer follows the state tree, and its song file loads
// back as the buffer holds it.
#include "content/editbuffer/SongEditBufferManager.h"
#include "device/protocol/LumoCommandSet.h"
#include "device/protocol/LumoPatchFieldMap.h"
#include "support/ContentLinkFixture.h"
#include "support/DeviceContentTrees.h"
#include "support/TemporaryHome.h"

#include <atomic>
#include <cstring>

namespace
{
using P = LumoDeviceProperties;
using M = SongEditBufferManager;
using Map = LumoPatchFieldMap;

struct EditBufferEndToEnd : public ContentLinkFixture
{
    void SetUp() override
    {
        ContentLinkFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The libraries the device instance makes before the edit buffer.
        DeviceContentTrees::addLibraries (trees.runtime);
        manager.init (trees.persistent, trees.runtime);
    }

    void TearDown() override
    {
        comm.reset(); // no link thread writes into the trees while the buffer goes
        ContentLinkFixture::TearDown();
    }

    M::ModeObjects& part (LumoMode::ModeId id) { return *manager.findModeObjects (id); }
    juce::ValueTree song() const { return manager.getEditBufferSong().valueTree; }

    TemporaryHome home;
    M manager;
};

std::vector<uint8_t> text (const char* t)
{
    std::vector<uint8_t> bytes (t, t + std::strlen (t));
    bytes.push_back (0);
    return bytes;
}
} // namespace

TEST_F (EditBufferEndToEnd, ThePulledSongFillsTheBufferAndItsSavedFileLoadsBackEqual)
{
    EXPECT_FALSE ((bool) trees.runtime.getChildWithName (SongEditBufferInterface::SongEditBufferInterfaceId)
                      .getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));

    // The instrument's song changes after the buffer was made: all that the
    // buffer holds below came with the pull.
    instrument.setGetValue (3, 21, text ("Dawn"));
    instrument.setGetValue (7, 7, { 0x26, 0x61 }); // tempo 98.25
    instrument.setGetValue (3, 18, { 4 });         // root note E
    instrument.setGetValue (3, 19, { 1 });         // natural minor
    const char* names[] = { "Toms", "Deep", "Keys", "Lift" };
    for (int p = 0; p < 4; ++p)
        instrument.setGetValue (3, (uint16_t) (28 - p), text (names[p]));
    // A synth part's reverb and delay sends are its patch's reverb and delay
    // levels, one value each: the buffer takes them from the patch and again
    // from the part's settings, which the pull reads later.
    for (int p = LumoMode::Bass; p <= LumoMode::Lead; ++p)
        for (const auto& row : Map::getRows (p))
        {
            const auto value = content.patchBlocks[(size_t) p][(size_t) (3 + row.field - Map::getBlockBase (p))];
            if (*row.property == LumoSynthPatch::ReverbLevelPropertyId)
                instrument.setGetValue (2, LumoCommandSet::reverbField (p), { value });
            if (*row.property == LumoSynthPatch::DelayLevelPropertyId)
                instrument.setGetValue (2, LumoCommandSet::delayField (p), { value });
        }

    // Saved as the perform view saves: no question (the library has no such
    // song), the pull, then the save on the pull's completion.
    SongLibraryInterface songs;
    songs.init (trees.runtime, trees.persistent);
    std::atomic<int> started { 0 }, finished { 0 }, asked { 0 };
    songs.saveSongFromEditBuffer ([] (std::function<void (bool)> decide) { decide (true); }, [&] { ++started; },
                                  [&] (const juce::String&, std::function<void()>, std::function<void()>) { ++asked; },
                                  [&] { ++finished; });
    ASSERT_TRUE (MessageLoopWait::until ([&] { return finished.load() == 1; }, 120000));
    ASSERT_TRUE (waitUntilIdle (60000));
    EXPECT_EQ (started.load(), 1);
    EXPECT_EQ (asked.load(), 0);

    // Names, tempo and key.
    EXPECT_EQ (song().getProperty (MediaEntry::nameId).toString(), "Dawn");
    EXPECT_EQ ((double) song().getProperty (SongEntry::tempoId), 98.25);
    const auto tuning = song().getChildWithName (TuningEntry::TuningId);
    EXPECT_EQ (tuning.getProperty (TuningEntry::KeyPropertyId).toString(), "E");
    EXPECT_EQ (tuning.getProperty (TuningEntry::NamePropertyId).toString(), "Natural Minor");

    // The four parts' patches, loops, lists and tunings.
    Map::Records buffer { part (LumoMode::Drums).kitPatch, part (LumoMode::Bass).synthPatch,
                          part (LumoMode::Chords).synthPatch, part (LumoMode::Lead).synthPatch, view().mixerPatch };
    for (int p = LumoMode::Drums; p <= LumoMode::Lead; ++p)
    {
        SCOPED_TRACE (p);
        auto& objects = part ((LumoMode::ModeId) p);
        EXPECT_EQ (objects.preset.valueTree.getProperty (MediaEntry::nameId).toString(), names[p]);
        const auto& block = content.patchBlocks[(size_t) p];
        int read = 0;
        for (const auto& b : Map::resolve (buffer, p))
        {
            if (! b.row->read)
                continue;
            ++read;
            EXPECT_EQ ((int) b.record->valueTree[*b.row->property],
                       block[(size_t) (3 + b.row->field - Map::getBlockBase (p))])
                << b.row->property->toString();
        }
        EXPECT_GT (read, 0);

        const auto& c = content.parts[(size_t) p];
        EXPECT_EQ (objects.loop.valueTree[LumoLoopData::EventDataPropertyId].toString(),
                   juce::Base64::toBase64 (c.loopEvents.data(), c.loopEvents.size()));
        EXPECT_EQ (objects.modifiers.valueTree.getNumChildren(), (int) c.modifiers.size());
        EXPECT_EQ (objects.seekers.valueTree.getNumChildren(), (int) c.seekers.size());
        EXPECT_EQ (objects.tuning.valueTree[TuningEntry::TuningPropertyId].toString(),
                   "60, 62, 63, 65, 67, 68, 70, 72");
    }

    // The saved file is the buffer's song.
    const auto file = manager.getEditBufferSong().getLocalFile();
    EXPECT_EQ (file.getParentDirectory(), M::getUserSongFolder());
    EXPECT_TRUE (file.getFileName().startsWith ("Dawn_")) << file.getFullPathName();
    SongEntry back;
    ASSERT_TRUE (back.loadFromDisk (file).wasOk());
    auto expected = song().createCopy();
    expected.removeProperty (MediaEntry::urlId, nullptr);
    auto loaded = back.valueTree.createCopy();
    loaded.removeProperty (MediaEntry::urlId, nullptr);
    EXPECT_TRUE (loaded.isEquivalentTo (expected)) << loaded.toXmlString() << expected.toXmlString();
    for (int p = LumoMode::Drums; p <= LumoMode::Lead; ++p)
    {
        const auto& c = content.parts[(size_t) p];
        EXPECT_EQ (back.getMode ((LumoMode::ModeId) p)
                       .getChildWithName (LumoLoopData::LoopDataId)
                       .getProperty (LumoLoopData::EventDataPropertyId)
                       .toString(),
                   juce::Base64::toBase64 (c.loopEvents.data(), c.loopEvents.size()));
    }
    EXPECT_TRUE ((bool) trees.runtime.getChildWithName (SongEditBufferInterface::SongEditBufferInterfaceId)
                     .getProperty (SongEditBufferInterface::loadedOrSavedSinceConnectId));
}
