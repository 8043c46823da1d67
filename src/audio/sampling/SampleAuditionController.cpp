/*
 * Connects live MIDI to an engine and the engine, through a resampler, to the shared audio device
 * for as long as an audition lasts. startAuditioning makes the connections and sets the
 * auditioning flag, without which midiCallback and changeAuditionMode do nothing; stopAuditioning
 * undoes them. Incoming bytes are cut into single messages and posted to the engine part that the
 * mono mode selects.
 */
#include "audio/sampling/SampleAuditionController.h"

#include "audio/engine/EngineAudioSource.h"
#include "foundation/DebugLog.h"

namespace
{
const juce::String tag ("SampleAuditionController");

/** The bytes a channel message takes with its status, as the engine
        counts them; 1 for anything that is not a channel message. */
int messageLength (uint8_t status) noexcept
{
    if (status < 0x80 || status >= 0xF0)
        return 1;
    // Program change and channel pressure carry one data byte, the rest two: 0xC5 gives 2, 0x93
    // gives 3.
    const int type = status & 0xF0;
    return (type == 0xC0 || type == 0xD0) ? 2 : 3;
}
} // namespace

SampleAuditionController::SampleAuditionController (juce::AudioSourcePlayer& p, EngineAudioSource& e)
    : player (&p), engineHost (&e), resampler (&e, false, numChannels)
{
}

SampleAuditionController::~SampleAuditionController()
{
    stopAuditioning();
}

int SampleAuditionController::auditionPart() const noexcept
{
    return engineHost->monoMode.load() ? 2 : 0;
}

void SampleAuditionController::midiCallback (const juce::MidiMessage& message)
{
    const int size = message.getRawDataSize();
    if (! auditioning.load() || size <= 0)
        return;
    const uint8_t* bytes = message.getRawData();
    const int part = auditionPart();
    auto& status = runningStatus[part];

    for (int pos = 0; pos < size;)
    {
        const int remaining = size - pos;
        const uint8_t b = bytes[pos];
        int advance = 1;
        if (b >= 0x80)
        {
            // System statuses are stored too, so the data bytes after one, such as a SysEx body,
            // are skipped one by one instead of being played.
            status.store (b);
            advance = messageLength (b);
            if (b < 0xF0)
                engineHost->postMidiMessage (part, bytes + pos, juce::jmin (advance, remaining));
        }
        else if (const uint8_t running = status.load(); running >= 0x80)
        {
            // Running status: the data bytes play as a message of the last status.
            const int length = messageLength (running);
            // With 0x90 running, the bytes 3C 64 go out as 90 3C 64 and the position moves on by
            // 2, as the status takes no byte of the input.
            advance = juce::jmax (1, length - 1);
            if (running < 0xF0)
            {
                uint8_t m[3] = { running, b, remaining > 1 ? bytes[pos + 1] : (uint8_t) 0 };
                engineHost->postMidiMessage (part, m, 1 + juce::jmin (length - 1, remaining));
            }
        }
        // The message was cut short by the end of the data, so nothing is left to parse.
        if (advance > remaining)
            break;
        pos += advance;
    }
}

bool SampleAuditionController::startAuditioning (LumoMode::ModeId part)
{
    if (auditioning.load())
    {
        // The player is shared with the recorder, whose stop leaves it with
        // no source and off the device: the audition takes it back.
        if (player->getCurrentSource() != &resampler)
        {
            player->setSource (&resampler);
            deviceManager->addAudioCallback (player);
        }
        return true;
    }
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr)
        return false;
    const double rate = device->getCurrentSampleRate();
    // Written as a negation so that a rate that is not a number is refused as well.
    if (! (rate > 0.0))
    {
        DebugLog (tag, "Device " + device->getName() + " reports sample rate of " + juce::String (rate));
        return false;
    }
    // The ratio is engine samples per device sample: 0.5 on a 96 kHz device, about 1.088 at 44.1
    // kHz.
    resampler.setResamplingRatio (juce::jmax (48000.0 / rate, 0.0));
    player->setSource (&resampler);
    deviceManager->addAudioCallback (player);
    MidiIo::getInstance()->addInputListener (this);
    // Must be set before the mode change, which returns at once while no audition runs.
    auditioning = true;
    changeAuditionMode (part);
    return true;
}

void SampleAuditionController::changeAuditionMode (LumoMode::ModeId mode)
{
    if (! auditioning.load())
        return;
    currentMode = mode;
    engineHost->setPluginMonoMode (mode == LumoMode::Bass);
    DebugLog (tag, "auditioning new sample as " + LumoMode::getShortName (mode));
}

void SampleAuditionController::stopAuditioning()
{
    if (! auditioning.load())
        return;
    if (auto* midi = MidiIo::getInstanceWithoutCreating())
        midi->removeInputListener (this);
    // The note-offs pass through midiCallback, so they must be sent while auditioning is still
    // true; with the listener already removed, no note from the MIDI input follows them.
    for (int channel = 0; channel < 16; ++channel)
        midiCallback (juce::MidiMessage::allNotesOff (channel + 1));
    player->setSource (nullptr);
    deviceManager->removeAudioCallback (player);
    currentMode = LumoMode::Invalid;
    auditioning = false;
    DebugLog (tag, "exiting audition mode.");
}
