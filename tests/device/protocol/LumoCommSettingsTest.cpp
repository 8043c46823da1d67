#include "support/LumoCommFixture.h"

#include <functional>

namespace
{
using P = LumoDeviceProperties;
using Bytes = std::vector<uint8_t>;
using Write = std::function<void (P&)>;

/** One write through another state record and the message it must send:
    type, group, parameter and data, or nothing at all. */
struct SettingCase // values differ from what the connection read, so each write is a change
{
    const char* name;
    Write write;
    uint8_t type;
    int group, parameter;
    Bytes data;
    const char* failureText;
};

Write value (const juce::Identifier& id, juce::var v)
{
    return [&id, v] (P& p)
    {
        if (v.isBool())
            p.setValue ((bool) v, id, false);
        else if (v.isDouble())
            p.setValue ((float) (double) v, id, false);
        else if (v.isString())
            p.setValue (v.toString(), id, false);
        else
            p.setValue ((int) v, id, false);
    };
}

Bytes nameField (const std::string& utf8Prefix)
{
    Bytes field (63, 0);
    std::copy (utf8Prefix.begin(), utf8Prefix.end(), field.begin());
    return field;
}

constexpr uint8_t set = SimulatedInstrument::typeSet;

std::vector<SettingCase> settingCases()
{
    // 70 bytes ending in a three-byte character; the "é" at bytes 62 and 63
    // straddles the end of the field and is left out whole.
    const std::string seventyByteName = std::string (62, 'x') + "\xC3\xA9" + "y\xC3\xA9\xE2\x82\xAC";
    return {
        { "tempo 120, the value it already has",
          [] (P& p)
          {
              ValueTreeWrapper::ScopedAnnounceUnchanged announce (p);
              p.setValue (120.0f, P::TempoPropertyId, false);
          },
          set,
          7,
          7,
          { 0x2E, 0xE0 },
          "queueTempoCommand failure" },
        { "tempo 119.99 in single precision",
          value (P::TempoPropertyId, (double) 119.99f),
          set,
          7,
          7,
          { 0x2E, 0xDF },
          "queueTempoCommand failure" },
        { "tempo 655.36 keeps the low 16 bits",
          value (P::TempoPropertyId, (double) 655.36f),
          set,
          7,
          7,
          { 0x00, 0x00 },
          "queueTempoCommand failure" },
        { "active part Drums", value (P::ActiveModePropertyId, 0), set, 1, 3, { 3 }, "queueActiveMode failed" },
        { "active part Bass", value (P::ActiveModePropertyId, 1), set, 1, 3, { 2 }, "queueActiveMode failed" },
        { "active part Chords", value (P::ActiveModePropertyId, 2), set, 1, 3, { 1 }, "queueActiveMode failed" },
        { "active part Lead", value (P::ActiveModePropertyId, 3), set, 1, 3, { 0 }, "queueActiveMode failed" },
        { "active part Mixer", value (P::ActiveModePropertyId, 4), set, 1, 3, { 0 }, "queueActiveMode failed" },
        { "amplifier volume", value (P::AmpVolumePropertyId, 77), set, 3, 1, { 77 }, "queueSetAmpVolume failed" },
        { "UI lock", value (P::DeviceUiLockPropertyId, true), set, 1, 14, { 1 }, "queueSetDeviceUiLock failure" },
        { "USB MIDI mode",
          value (P::MobileMidiModePropertyId, false),
          set,
          1,
          21,
          { 0 },
          "queueUsbModeCommand failure" },
        { "speaker",
          value (P::SpeakerEnablePropertyId, false),
          set,
          3,
          12,
          { 0 },
          "queueSpeakerEnableCommand failure" },
        { "MIDI mode", value (P::MidiModePropertyId, 2), set, 3, 13, { 2 }, "queueMidiModeCommand failure" },
        { "pitch-bend range",
          value (P::PitchBendRangePropertyId, 24),
          set,
          3,
          14,
          { 24 },
          "queuePitchBendRange failure" },
        { "root note, two's complement",
          value (P::RootNotePropertyId, -2),
          set,
          3,
          18,
          { 0xFE },
          "queueRootNoteChange failure" },
        { "scale", value (P::ScalePropertyId, 5), set, 3, 19, { 5 }, "queueScaleIndex failure" },
        { "song name with an accent", [] (P& p) { p.setSongName (juce::String::fromUTF8 ("R\xC3\xA9")); }, set, 3, 21,
          nameField ("R\xC3\xA9"), "queueSetSongName failed" },
        { "song name of 70 bytes cut before a character",
          [seventyByteName] (P& p) { p.setSongName (juce::String::fromUTF8 (seventyByteName.c_str())); }, set, 3, 21,
          nameField (std::string (62, 'x')), "queueSetSongName failed" },
        { "preset checksums little-endian",
          [] (P& p) {
              p.setPresetCrcs ({ 0x11223344u, 5 });
          },
          set,
          3,
          23,
          { 0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0 },
          "queuePresetCrcs failure" },
        { "Bass preset name", [] (P& p) { p.setPresetName (LumoMode::Bass, "Deep"); }, set, 3, 27, nameField ("Deep"),
          "queuePresetName failure" },
        { "vibration", value (P::VibrationPropertyId, false), set, 3, 29, { 0 }, "queueVibrationCommand failure" },
        { "metronome", value (P::MetronomeModePropertyId, 2), set, 3, 32, { 2 }, "queueSetMetronomeMode failed" },
        { "Drums quantization",
          [] (P& p) { p.setQuantize (LumoMode::Drums, LumoQuantize::kQuantizeGroove); },
          set,
          7,
          6,
          { 2 },
          "queueQuantizeSetting failure" },
        { "Lead quantization",
          [] (P& p) { p.setQuantize (LumoMode::Lead, LumoQuantize::kQuantizeSnapToGrid); },
          set,
          7,
          3,
          { 1 },
          "queueQuantizeSetting failure" },
        { "automatic power-off",
          value (P::AutoPowerDownPropertyId, 0),
          set,
          1,
          20,
          { 0 },
          "queueAutoPowerdownSetting failure" },
        { "transport command", value (P::TransportCommandPropertyId, 5), set, 7, 2, { 5 }, nullptr },
        { "erase the active loop",
          [] (P& p) { p.toggleValue (P::EraseActiveLoopPropertyId, false); },
          set,
          7,
          2,
          { 2 },
          "queueEraseActiveLoop failure" },
        { "erase the song",
          [] (P& p) { p.toggleValue (P::EraseSongPropertyId, false); },
          set,
          7,
          2,
          { 3 },
          "queueEraseSong failure" },
        { "restart",
          [] (P& p) { p.toggleValue (P::RestartPropertyId, false); },
          set,
          1,
          19,
          { 1 },
          "queueRestartCommand failure" },
        { "Bass tuning",
          [] (P& p) { p.setTuning (LumoMode::Bass, "48, 50, 52, 53, 55, 57, 59, 60", false); },
          set,
          3,
          10,
          { 0x30, 0x32, 0x34, 0x35, 0x37, 0x39, 0x3B, 0x3C },
          "queueModeTuning failure" },
        { "Lead volume",
          [] (P& p) { p.setVolume (LumoMode::Lead, 90); },
          set,
          2,
          0x5000,
          { 90 },
          "queueAudioEngineSetCommand failure" },
        { "Lead reverb",
          [] (P& p) { p.setReverb (LumoMode::Lead, 91); },
          set,
          2,
          0x5002,
          { 91 },
          "queueAudioEngineSetCommand failure" },
        { "Bass delay",
          [] (P& p) { p.setDelay (LumoMode::Bass, 92); },
          set,
          2,
          0x5013,
          { 92 },
          "queueAudioEngineSetCommand failure" },
    };
}

struct LumoCommSettingsTest : LumoCommFixture
{
    void connectQuietly()
    {
        startAndConnect();
        ASSERT_TRUE (settle());
    }

    /** Writes, then waits until a GET queued behind the write has been
        answered; gives the SETs sent meanwhile. */
    std::vector<SimulatedInstrument::Request> writeAndCollect (const Write& write)
    {
        forgetRequests();
        write (observer->record);
        comm->queueRequestTransportState();
        EXPECT_TRUE (waitForRequests (SimulatedInstrument::typeGet, 7, 1));
        EXPECT_TRUE (waitForIdle());
        std::vector<SimulatedInstrument::Request> sent;
        for (const auto& r : uniqueRequests())
            if (r.type() == SimulatedInstrument::typeSet)
                sent.push_back (r);
        return sent;
    }
};
} // namespace

TEST_F (LumoCommSettingsTest, EachWriteSendsItsExactMessage)
{
    connectQuietly();
    for (const auto& row : settingCases())
    {
        SCOPED_TRACE (row.name);
        const auto sent = writeAndCollect (row.write);
        ASSERT_EQ (1u, sent.size()) << describeRequests();
        EXPECT_EQ (row.type, sent[0].type());
        EXPECT_EQ (row.group, sent[0].group());
        EXPECT_EQ (row.parameter, sent[0].parameter());
        EXPECT_EQ (row.data, sent[0].data());
    }
}

TEST_F (LumoCommSettingsTest, WritesWithoutAFieldOrALinkSendNothing)
{
    start();
    comm->stopPollTimers();

    // Not connected: settings are dropped; only the automatic power-off is queued.
    observer->record.setValue (90.0f, P::TempoPropertyId, false);
    observer->record.setValue (false, P::SpeakerEnablePropertyId, false);
    EXPECT_EQ (0, comm->getSendQueueSize());
    observer->record.setValue (1, P::AutoPowerDownPropertyId, false);
    EXPECT_EQ (1, comm->getSendQueueSize());
    // The value just set is stored all the same.
    EXPECT_DOUBLE_EQ (90.0, (double) comm->findHighPriorityPoll (7, 7)->pendingValue);

    ASSERT_TRUE (comm->connectOverSerial (instrument.getPortPath()));
    ASSERT_TRUE (settle());
    const auto sent = writeAndCollect ([] (P& p) { p.setDelay (LumoMode::Drums, 10); });
    EXPECT_TRUE (sent.empty());
}

TEST_F (LumoCommSettingsTest, AnErrorAcknowledgementReportsTheRowsOwnFailureText)
{
    connectQuietly();
    for (const auto& row : settingCases())
    {
        if (row.failureText == nullptr)
            continue;
        SCOPED_TRACE (row.name);
        const auto before = CommProperties::getCriticalCommsErrors().size();
        // Also for a resend, so a late answer cannot be a success.
        instrument.scriptAckError (row.type, row.group, row.parameter, SimulatedInstrument::errorInvalidCommand, 10);
        writeAndCollect (row.write);
        ASSERT_TRUE (MessageLoopWait::until ([&] { return criticalErrorReported (row.failureText); }, 20000));
        EXPECT_EQ (before + 1, CommProperties::getCriticalCommsErrors().size());
        instrument.clearScriptedErrors();
    }
}

TEST_F (LumoCommSettingsTest, DfuModeAwaitsNoAnswer)
{
    connectQuietly();
    instrument.setHandler (SimulatedInstrument::typeSet, 1, 2, [] (SimulatedInstrument&, const auto&) {});
    forgetRequests();
    observer->record.toggleValue (P::DfuModePropertyId, false);
    ASSERT_TRUE (waitForRequests (SimulatedInstrument::typeSet, 1, 2));
    // A packet awaiting an answer would be written again after 300 ms.
    MessageLoopWait::pumpFor (800);
    const auto all = instrument.getRequests();
    ASSERT_EQ (1u, all.size());
    EXPECT_EQ ((Bytes { 3, 1, 0, 2 }), all[0].payload);
}
