/*
 * Checks how a sample set is saved: SampleWavWriter turns frames into a WAV file, and
 * exportSampleSet() names the sounds, writes their files and returns a copy of the tree. The
 * fixture sets up a manager with ramps in its slots and one known folder of pools. Where the
 * target lies decides how the sounds are labelled: in a pool they get its name and a subdirectory,
 * elsewhere the live tree keeps the folder as localDirectory. The tests therefore compare the live
 * tree, the returned copy and the files on disk.
 */
#include "audio/sampling/SampleSetManager.h"

#include "audio/sampling/SampleWavWriter.h"
#include "foundation/FileNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

TEST (SampleWavWriterTest, ARewriteReplacesTheFileWholeAndNeverWritesTheOldOneInPlace)
{
    juce::TemporaryFile dir;
    ASSERT_TRUE (dir.getFile().createDirectory().wasOk());
    const auto file = dir.getFile().getChildFile ("Kick_0123456789abcdef0123456789abcdef.wav");
    std::vector<int16_t> frames (3000, 1234);
    ASSERT_TRUE (SampleWavWriter::write (file, frames.data(), 3000));
    juce::MemoryBlock old;
    ASSERT_TRUE (file.loadFileAsData (old));

    // A reader of the old file (a preset loading it) keeps reading it whole
    // while the new one is written: the old file is never truncated.
    const int reader = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY);
    // Opened before the rewrite. On POSIX a descriptor stays with the old file even after another
    // has taken its name, so what is read below shows whether the old bytes were touched.
    ASSERT_GE (reader, 0);
    std::vector<int16_t> shorter (10, -5);
    ASSERT_TRUE (SampleWavWriter::write (file, shorter.data(), 10));
    juce::MemoryBlock seen;
    char piece[4096];
    // Ends on 0, the end of the file, or on -1 for an error, which would leave seen too short to
    // match. The old file has 44 + 6000 bytes and so needs more than one piece.
    for (ssize_t n; (n = ::read (reader, piece, sizeof (piece))) > 0;)
        seen.append (piece, (size_t) n);
    ::close (reader);
    EXPECT_TRUE (seen == old);
    EXPECT_EQ (file.getSize(), SampleWavWriter::headerSize + 20);
    EXPECT_EQ (dir.getFile().getNumberOfChildFiles (juce::File::findFiles), 1) << "nothing is left beside it";
}

namespace
{
/** A manager whose slots hold ramps, with the pool folder "Pools" known to it. */
struct ExportFixture : ::testing::Test
{
    juce::TemporaryFile dir;
    juce::ValueTree engineState { "NuvrasolAudioEngine" };
    std::unique_ptr<SampleSetManager> m;

    ExportFixture()
    {
        dir.getFile().createDirectory();
        pools().createDirectory();
        m = std::make_unique<SampleSetManager> (engineState, 0,
                                                [] (int, const stSampleSet*, const short**) { return true; });
        // The export has to know this folder beforehand to tell a pool from an ordinary folder.
        m->samplePoolFolders.add (pools().getFullPathName());
    }

    juce::File pools() const { return dir.getFile().getChildFile ("Pools"); }
    juce::ValueTree setTree() { return m->sampleSetNode.getChildWithName ("SampleSet"); }

    juce::ValueTree addSound (int slot, int frames, std::initializer_list<std::pair<const char*, const char*>> props)
    {
        // Added without a file, then named behind the manager's back, so
        // that it does not try to load what the test names.
        juce::ValueTree s ("SampledSound");
        s.setProperty ("sampleIndex", juce::String (slot), nullptr);
        // The import node is there to be dropped: in the exported copy the sounds must have no
        // children.
        s.appendChild (juce::ValueTree ("SampleFileImport"), nullptr);
        setTree().appendChild (s, nullptr);
        for (const auto& [k, v] : props)
            s.setPropertyExcludingListener (m.get(), k, v, nullptr);
        m->sampleBuffers[slot] = new RefCountedBuffer16 ((uint32_t) frames);
        // The ramp fits 16 bits up to i = 1128, so a slot should have no more than 1129 frames;
        // the longest one here has 1000.
        for (int i = 0; i < frames; ++i)
            m->sampleBuffers[slot]->data[i] = (int16_t) (i * 37 - 9000);
        m->currentInfos[slot].length = frames;
        return s;
    }
};
} // namespace

TEST (SampleWavWriterTest, ThousandFramesGiveTheFileOfTheFormat)
{
    juce::TemporaryFile file;
    std::vector<int16_t> frames (1000);
    // Runs from -32768 to 32167, so both signs and nearly the whole 16-bit range pass through the
    // writer.
    for (int i = 0; i < 1000; ++i)
        frames[(size_t) i] = (int16_t) (i * 65 - 32768);
    ASSERT_TRUE (SampleWavWriter::write (file.getFile(), frames.data(), 1000));

    const uint8_t header[44] = { 'R',  'I', 'F', 'F', 0xF4, 0x07, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
                                 ' ',  16,  0,   0,   0,    1,    0,   1,   0,   0x80, 0xBB, 0,    0,   0x00, 0x77,
                                 0x01, 0,   2,   0,   16,   0,    'd', 'a', 't', 'a',  0xD0, 0x07, 0,   0 };
    // The expected file is put together from bytes, without the writer under test or the
    // framework's, so a mistake in either cannot hide itself.
    juce::MemoryBlock expected (header, sizeof (header));
    for (auto f : frames)
    {
        // Going through uint16_t keeps sign bits out of the shift, and taking the low byte first
        // gives the same result on any host: -32768 becomes 0x00, 0x80.
        const auto v = (uint16_t) f;
        const uint8_t le[2] = { (uint8_t) (v & 0xFF), (uint8_t) (v >> 8) };
        expected.append (le, 2);
    }
    juce::MemoryBlock written;
    ASSERT_TRUE (file.getFile().loadFileAsData (written));
    EXPECT_EQ (written.getSize(), 2044u);
    EXPECT_TRUE (written == expected);

    // The framework reads it back as the same frames.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (file.getFile().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 1000);
    EXPECT_EQ (reader->sampleRate, 48000.0);
}

TEST_F (ExportFixture, SoundsGetFileNamesAndTheirFramesOutsideAPool)
{
    const auto folder = dir.getFile().getChildFile ("Preset samples");
    folder.createDirectory();
    // A name that already carries a uuid is kept as it is, and the file under it is overwritten:
    // the 12 bytes of text become 44 + 20.
    const juce::String kept = "Kick_" + juce::Uuid().toString() + ".wav";
    folder.getChildFile (kept).replaceWithText ("old contents");
    addSound (0, 1000, { { "name", "My big Kick sound with a long name" } });
    addSound (1, 10, { { "name", "Snare" }, { "fileName", kept.toRawUTF8() } });
    // The slashes are taken out and the dots stay, so the path shrinks to one plain component. It
    // has no uuid yet and gets one.
    addSound (2, 10, { { "name", "Up" }, { "fileName", "../../up.wav" } });
    // A sound of another pool keeps its name, and its frames are not written here.
    addSound (3, 10, { { "name", "Hat" }, { "pool", "Factory" }, { "fileName", "Hat.wav" } });
    addSound (4, 10, { { "name", "Empty" } });
    // Slot 4 still has a buffer but no frames: it gets a name, and the size expected for it is 0,
    // without even a header.
    m->currentInfos[4].length = 0;
    addSound (5, 10, { { "name", "Ghost" } });
    // A slot without a buffer gets neither a name nor a file.
    m->sampleBuffers[5] = nullptr;

    const auto copy = m->exportSampleSet (folder.getFullPathName(), false);
    ASSERT_TRUE (copy.isValid());
    const auto live = setTree();
    EXPECT_EQ (live["localDirectory"].toString(), folder.getFullPathName());
    EXPECT_FALSE (copy.hasProperty ("localDirectory"));

    struct Case
    {
        int index;
        juce::String name;    // written: the start of the new name; else the name kept
        juce::int64 fileSize; // -1: not written
    };
    const Case cases[] = {
        { 0, "MybigKicksoundwithalongnam_", 2044 },
        { 1, kept, 44 + 20 },
        { 2, "....up.wav_", 44 + 20 },
        { 3, "Hat.wav", -1 },
        { 4, "Empty_", 0 },
        { 5, "", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto fileName = m->getSampledSoundTree (c.index, live)["fileName"].toString();
        if (c.fileSize >= 0)
        {
            EXPECT_TRUE (fileName.startsWith (c.name)) << fileName;
            // The longest case just fits: 26 characters of the sound's name, an underscore, 32 hex
            // digits and ".wav" make 63.
            EXPECT_LE (fileName.length(), 63);
            EXPECT_FALSE (getUUIDFromFileName (fileName).isNull());
            EXPECT_EQ (folder.getChildFile (fileName).getSize(), c.fileSize);
        }
        else
        {
            EXPECT_EQ (fileName, c.name);
            // For slot 5 the name is empty and getChildFile() gives the folder itself, which is no
            // file either.
            EXPECT_FALSE (folder.getChildFile (fileName).existsAsFile());
        }
        EXPECT_EQ (m->getSampledSoundTree (c.index, copy).getNumChildren(), 0);
    }
    EXPECT_FALSE (dir.getFile().getChildFile ("up.wav").exists());
    EXPECT_EQ (m->getSampledSoundTree (3, copy)["pool"].toString(), "Factory");
    EXPECT_EQ (m->getSampledSoundTree (5, live)["fileName"].toString(), "");
}

TEST_F (ExportFixture, ExportIntoAPoolUsesTheSetNameAsOneFolder)
{
    const auto pool = pools().getChildFile ("User");
    pool.createDirectory();
    struct Case
    {
        juce::String setName;
        juce::String expectedSub; // empty: a fresh uuid
    };
    // "My Pad" loses its space. ".." would lead out of the pool and "" would put the files
    // straight into it, so both get a fresh uuid as their folder.
    const Case cases[] = { { "My Pad", "MyPad" }, { "..", {} }, { "", {} } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.setName);
        // Counts down because removing a child moves the later ones to lower indexes.
        for (int i = setTree().getNumChildren(); --i >= 0;)
            setTree().removeChild (i, nullptr);
        setTree().setProperty ("name", c.setName, nullptr);
        addSound (0, 100, { { "name", "Pad0" } });
        addSound (1, 10, { { "name", "Factory" }, { "pool", "Factory" }, { "fileName", "F.wav" } });

        const auto copy = m->exportSampleSet (pool.getFullPathName(), false);
        const auto sound = m->getSampledSoundTree (0, copy);
        // The pool's name is the name of the folder exported to.
        EXPECT_EQ (sound["pool"].toString(), "User");
        const auto sub = sound["subdirectory"].toString();
        if (c.expectedSub.isNotEmpty())
            EXPECT_EQ (sub, c.expectedSub);
        else
            EXPECT_FALSE (juce::Uuid (sub).isNull()) << sub;
        const auto file = pool.getChildFile (sub).getChildFile (sound["fileName"].toString());
        EXPECT_TRUE (file.isAChildOf (pool));
        // A header of 44 bytes and 100 frames of 2 bytes.
        EXPECT_EQ (file.getSize(), 244);
        EXPECT_EQ (m->getSampledSoundTree (1, copy)["subdirectory"].toString(), "");
    }
}

TEST_F (ExportFixture, StaleFilesGoOnlyWhenUserPoolSoundsAreExportedOutsideAPool)
{
    const auto folder = dir.getFile().getChildFile ("Local");
    folder.createDirectory();
    const auto stale = folder.getChildFile ("stale.wav");
    stale.replaceWithText ("x");
    // On Linux, JUCE can move a file to the trash only if a trash folder exists, so one is made
    // before a file has to be cleared away.
    juce::File ("~/.local/share/Trash/files").createDirectory();

    addSound (0, 10, { { "name", "A" } });
    // Sound A belongs to no pool, so this export leaves the unrelated file alone.
    m->exportSampleSet (folder.getFullPathName(), false);
    EXPECT_TRUE (stale.existsAsFile());

    // The folder stays the same and only this sound is new, so it is the User pool that makes the
    // difference to the stale file.
    addSound (1, 10, { { "name", "B" }, { "pool", "User" }, { "subdirectory", "Old" } });
    const auto copy = m->exportSampleSet (folder.getFullPathName(), false);
    EXPECT_FALSE (stale.existsAsFile());
    const auto b = m->getSampledSoundTree (1, copy);
    // B now lives in the local folder. A pool or subdirectory left on it would send a later load
    // back to the old place.
    EXPECT_FALSE (b.hasProperty ("pool"));
    EXPECT_FALSE (b.hasProperty ("subdirectory"));
    EXPECT_TRUE (folder.getChildFile (b["fileName"].toString()).existsAsFile());
}

TEST_F (ExportFixture, NoSetNoExport)
{
    setTree().getParent().removeChild (setTree(), nullptr);
    EXPECT_FALSE (m->exportSampleSet (dir.getFile().getFullPathName(), false).isValid());
}
