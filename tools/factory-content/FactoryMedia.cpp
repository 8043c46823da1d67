/*
 * Makes the factory cover pictures and a small set of sampled sounds entirely from code, with no
 * input files. Pictures are drawn and sounds computed in memory, encoded as PNG or WAV, and handed
 * to the staging object, which writes each file and returns its bytes for the caller's list. The
 * identifiers in the file names are fixed, so each run gives the same names. A failure to encode
 * or write ends the program, so the functions here return no error.
 */
#include "FactoryMedia.h"

#include "audio/sampling/SampleSetText.h"
#include "audio/sampling/SampleSetUtilities.h"
#include "device/state/LumoMode.h"
#include "foundation/FileNames.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <functional>

namespace
{
constexpr int coverSize = 256;
constexpr double sampleRate = 48000.0;
const juce::String samplePool ("NuvrasolBasic");

// Encodes into memory, because the staging object takes bytes and does the writing to disk itself.
juce::MemoryBlock toPng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        FactoryStaging::fail ("cannot encode a cover picture");
    return out.getMemoryBlock();
}

/** A cover whose sky runs from one colour at the top to another lower down. */
juce::Image skyCover (juce::uint32 top, juce::uint32 bottom, float bottomAt,
                      const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::RGB, coverSize, coverSize, true);
    juce::Graphics g (image);
    // The gradient ends at a fraction of the height and the lower colour fills the rest. With 0.7
    // it ends at 256 * 0.7 = 179.2, close to the horizon of the night picture at 176.
    g.setGradientFill (juce::ColourGradient (juce::Colour (top), 0.0f, 0.0f, juce::Colour (bottom), 0.0f,
                                             (float) coverSize * bottomAt, false));
    g.fillAll();
    draw (g);
    return image;
}

// Shapes are painted from back to front, each covering what lies under it, so the order of the
// calls is part of the picture.
void drawNightDrive (juce::Graphics& g)
{
    const auto size = (float) coverSize;
    g.setColour (juce::Colour (0xfff4e9c8));
    g.fillEllipse (170.0f, 34.0f, 46.0f, 46.0f);

    // The skyline, then the road running to the horizon with its centre line.
    g.setColour (juce::Colour (0xff161a3a));
    const int heights[] = { 58, 84, 46, 102, 70, 92, 52, 78 };
    // Eight slots of 32 fill the 256 pixels, and a width of 30 leaves a gap of 2 between
    // buildings. Each stands on 180, so a height of 58 starts at 122; the ground drawn next begins
    // at 176 and covers the lowest 4 pixels.
    for (int i = 0; i < 8; ++i)
        g.fillRect (juce::Rectangle<float> ((float) i * 32.0f, 180.0f - (float) heights[i], 30.0f, (float) heights[i]));
    g.fillRect (juce::Rectangle<float> (0.0f, 176.0f, size, size - 176.0f));
    juce::Path road;
    // The tip lies on the horizon in the middle, and the base runs from 20 to 236 along the bottom
    // edge.
    road.addTriangle (128.0f, 176.0f, 20.0f, size, 236.0f, size);
    g.setColour (juce::Colour (0xff2b2d42));
    g.fillPath (road);
    g.setColour (juce::Colour (0xffffc93c));
    for (int i = 0; i < 4; ++i)
    {
        // The dashes grow towards the viewer. The first starts at 184 and is 2 wide and 6 high;
        // the last starts at 238 and is 8 wide and 15 high, ending at 253, just inside the
        // picture.
        const float top = 184.0f + (float) i * 18.0f, height = 6.0f + (float) i * 3.0f;
        const float half = 1.0f + (float) i;
        g.fillRect (juce::Rectangle<float> (128.0f - half, top, 2.0f * half, height));
    }
}

void drawMorningWalk (juce::Graphics& g)
{
    // The sun and its rays, then two rolling hills.
    const juce::Point<float> sun (88.0f, 120.0f);
    g.setColour (juce::Colour (0x80fff6d0));
    for (int i = 0; i < 12; ++i)
    {
        // Twelve rays stand 30 degrees apart. They start 40 from the centre, and the disc drawn
        // afterwards has a radius of 32, so a gap of 8 stays between disc and rays.
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
        g.drawLine (
            juce::Line<float> (sun.getPointOnCircumference (40.0f, angle), sun.getPointOnCircumference (62.0f, angle)),
            5.0f);
    }
    g.setColour (juce::Colour (0xfffff3c4));
    g.fillEllipse (sun.x - 32.0f, sun.y - 32.0f, 64.0f, 64.0f);
    g.setColour (juce::Colour (0xff6fbf73));
    // Both hills are ellipses larger than the visible part: this one runs from -80 to 220 across
    // and down to 368, and the picture's edges cut off the rest. The second hill is drawn later
    // and so stands in front.
    g.fillEllipse (-80.0f, 168.0f, 300.0f, 200.0f);
    g.setColour (juce::Colour (0xff3f8f55));
    g.fillEllipse (90.0f, 190.0f, 260.0f, 180.0f);
}

juce::Image pavonaCover()
{
    juce::Image image (juce::Image::RGB, coverSize, coverSize, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1d1d1f));

    // One ring for each part, in the part's colour, from the drums outwards.
    const auto centre = (float) coverSize / 2.0f;
    for (int part = LumoMode::Lead; part >= LumoMode::Drums; --part)
    {
        // The part's number sets its ring: number 1 gets a radius of 58. Rings are 22 apart and 12
        // thick, which leaves 10 between them. A number above 3 would not fit, as 4 gives 124 plus
        // half the thickness, 130, against the 128 available.
        const auto radius = 36.0f + 22.0f * (float) part;
        g.setColour (juce::Colour (LumoMode::getModeData (part).colour));
        g.drawEllipse (centre - radius, centre - radius, 2.0f * radius, 2.0f * radius, 12.0f);
    }
    g.setColour (juce::Colours::white);
    g.fillEllipse (centre - 14.0f, centre - 14.0f, 28.0f, 28.0f);
    return image;
}

/** A struck tine: a few harmonics and a short, bright strike partial, each
    dying away at its own rate. */
juce::AudioBuffer<float> tine (double frequency, double seconds)
{
    // Half a second gives 24000 frames.
    const int frames = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (1, frames);
    const struct
    {
        // The levels add up to 0.95, so the sum stays below full scale without any limiting. A
        // decay of 40 leaves about 2 percent of a partial after a tenth of a second, a decay of 3
        // about 74 percent. The ratio 7.1 is not a whole number, which sets the strike apart from
        // the harmonics.
        double ratio, level, decay;
    } partials[] = { { 1.0, 0.55, 3.0 }, { 2.0, 0.22, 5.0 }, { 3.0, 0.10, 8.0 }, { 7.1, 0.08, 40.0 } };
    for (int i = 0; i < frames; ++i)
    {
        const double t = (double) i / sampleRate;
        double value = 0.0;
        for (const auto& p : partials)
            value += p.level * std::exp (-p.decay * t) *
                     std::sin (juce::MathConstants<double>::twoPi * frequency * p.ratio * t);
        // A 2 ms rise and a 20 ms fade: no click at either end.
        const double rise = juce::jmin (1.0, t / 0.002);
        // Both factors are capped at 1, so the middle of the sound is unchanged. The last of 24000
        // frames is scaled by about 0.001. A sound shorter than 22 ms would have its rise and fade
        // overlap.
        const double fall = juce::jmin (1.0, (seconds - t) / 0.02);
        buffer.setSample (0, i, (float) (value * rise * fall));
    }
    return buffer;
}

/** The 16-bit mono 48000 Hz WAV file of a sound, as the application's own
    sample files are written. */
juce::MemoryBlock toWav (const juce::AudioBuffer<float>& buffer)
{
    // Declared outside the inner block, because the bytes may be returned only after the writer
    // has been destroyed and the header is complete.
    juce::MemoryBlock bytes;
    {
        // The writer owns the stream and completes the file's header when it goes.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate, 1, 16, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            FactoryStaging::fail ("cannot encode a sample");
    }
    return bytes;
}
} // namespace

juce::StringArray makeFactoryCovers (const FactoryStaging& staging, FactoryFiles& files)
{
    // The pictures are drawn as this table is filled, before the first file is written. The order
    // of the rows is also the order of the returned names.
    const struct
    {
        const char* name;
        const char* uuid;
        juce::Image image;
    } covers[] = { { "Night Drive", "7d4b0a0a3dd446dc90b75b5dfc47d05f",
                     skyCover (0xff0b1030, 0xff4a1f6e, 0.7f, drawNightDrive) },
                   { "Morning Walk", "236bb83e189e4843b5fd4ddaaf20a9d0",
                     skyCover (0xffffe1b0, 0xffff8f5a, 0.75f, drawMorningWalk) },
                   { "Pavona", "6ddce6af141342dda92cf956a8f33eab", pavonaCover() } };

    juce::StringArray names;
    for (const auto& cover : covers)
    {
        const auto fileName = removeFileNameProhibitedCharacters (juce::String (cover.name) + "_" +
                                                                  juce::Uuid (cover.uuid).toString() + ".png");
        files.push_back (staging.write (toPng (cover.image), "Images/" + fileName));
        // The caller gets the bare file name, while the path in the bundle also has the "Images/"
        // folder in front.
        names.add (fileName);
    }
    return names;
}

void makeFactorySamplePool (const FactoryStaging& staging, FactoryFiles& files)
{
    const SampleSetUtilities ids;
    const juce::String setName ("Tines");
    const struct
    {
        const char* name;
        const char* uuid;
        double frequency;
    } samples[] = { { "Tine Low", "22df1cfa03c34a498acc56108f93f708", 130.8128 },
                    { "Tine High", "9eb4094f23f2442eaac32dfa7cb0b79a", 523.2511 } };

    // Two note ranges split above B3, one velocity range each.
    stSampleSet set;
    set.numNoteRanges = 2;
    // The threshold is the last note of the lower range: 59 still plays the first sample, 60 the
    // second.
    set.noteThresholds[0] = 59;
    set.numVelocityRanges[0] = set.numVelocityRanges[1] = 1;
    // The map holds positions in the samples table above, so reordering that table would swap the
    // sounds between the two note ranges.
    set.sampleMap[0][0] = 0;
    set.sampleMap[1][0] = 1;
    auto tree = ids.makeDefaultSampleSet();
    tree.setProperty (ids.nameId, setName, nullptr);
    ids.setNoteThresholdsToTree (set, tree, nullptr);
    ids.setVelocityThresholdsToTree (set, tree, nullptr);
    ids.setSampleMapToTree (set, tree, nullptr);

    for (int index = 0; index < (int) std::size (samples); ++index)
    {
        const auto& sample = samples[index];
        const auto fileName = removeFileNameProhibitedCharacters (juce::String (sample.name) + "_" +
                                                                  juce::Uuid (sample.uuid).toString() + ".wav");
        // Each file holds half a second of 16-bit mono sound, 24000 frames or 48000 bytes of
        // sample data after the header.
        files.push_back (staging.write (toWav (tine (sample.frequency, 0.5)),
                                        "SamplePools/" + samplePool + "/" + setName + "/" + fileName));

        juce::ValueTree sound (ids.sampledSoundId);
        // The same index as in the sample map, which ties a note range to this entry.
        sound.setProperty (ids.sampleIndexId, index, nullptr);
        sound.setProperty (ids.nameId, juce::String (sample.name), nullptr);
        sound.setProperty (ids.loopStartId, 0, nullptr);
        sound.setProperty (ids.loopEndId, 0, nullptr);
        // Taken from the frequency the tine was made with, so the stated pitch and the actual
        // sound can't drift apart.
        sound.setProperty (ids.pitchId, sampleSetFloatToText ((float) sample.frequency), nullptr);
        // File name, subdirectory and pool together repeat the path the WAV file was written to
        // above; a change to that path must be made here too.
        sound.setProperty (ids.fileNameId, fileName, nullptr);
        sound.setProperty (ids.subdirectoryId, setName, nullptr);
        sound.setProperty (ids.poolId, samplePool, nullptr);
        tree.appendChild (sound, nullptr);
    }

    // Turned into text only after the loop, when the tree holds both sounds.
    const auto text = MediaEntry::toFileText (tree);
    // The byte count leaves out the terminating zero, so the file ends with the text. The set file
    // lies beside the folder that has its name and holds its samples.
    files.push_back (staging.write (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()),
                                    "SamplePools/" + samplePool + "/" + setName + ".sampleset"));
}
