// Applies decoded GET replies: the in-flight flag, the transport's response
// mark, the write of the value (posted to the message thread) and the
// completion of the command that asked for it.

#include "device/protocol/LumoComm.h"
#include "foundation/DebugLog.h"

namespace
{
using Decoder = LumoReplyDecoder;
using Target = Decoder::Target;
using P = LumoDeviceProperties;

const juce::String logTag ("LumoComm");

// Joins the note bytes as decimal numbers: the bytes 60 and 64 become "60, 64". The cast to int
// makes each byte print as a number. No notes give an empty text.
juce::String tuningText (const std::vector<uint8_t>& notes)
{
    juce::StringArray texts;
    for (auto note : notes)
        texts.add (juce::String ((int) note));
    return texts.joinIntoString (", ");
}

/** A decoded value that goes into one property of the root node as it stands. */
struct RootWrite
{
    Target target;
    // A reference, not a copy. The posted writes keep using it after the reply is handled, so it
    // must name an identifier that lives as long as the program.
    const juce::Identifier& property;
    // When true, the integer is stored as a bool, with nonzero meaning true.
    bool asBool;
};

// Targets listed here are written by the generic code in applyReply and have no case in its
// switch; adding one there as well would write it twice. Active mode, tempo and volume are left
// out because they must pass the just-set rule first.
const RootWrite rootWrites[] = {
    { Target::autoPowerDown, P::AutoPowerDownPropertyId, false },
    { Target::mobileMidiMode, P::MobileMidiModePropertyId, true },
    { Target::ampVolume, P::AmpVolumePropertyId, false },
    { Target::speakerEnable, P::SpeakerEnablePropertyId, true },
    { Target::midiMode, P::MidiModePropertyId, false },
    { Target::pitchBendRange, P::PitchBendRangePropertyId, false },
    { Target::batteryChargePercent, P::BatteryChargePercentPropertyId, false },
    { Target::rootNote, P::RootNotePropertyId, false },
    { Target::scale, P::ScalePropertyId, false },
    { Target::vibration, P::VibrationPropertyId, true },
    { Target::metronomeMode, P::MetronomeModePropertyId, false },
    { Target::presetDirWriteCounter, P::PresetDirWriteCounterPropertyId, false },
    { Target::songDirWriteCounter, P::SongDirWriteCounterPropertyId, false },
    { Target::samplePoolDirWriteCounter, P::SamplePoolDirWriteCounterPropertyId, false },
    { Target::transportState, P::TransportStatePropertyId, false },
    { Target::anyEventsInLooper, P::AnyEventsInLooperPropertyId, true },
};

// Gives nullptr for a target without a row, which leaves that reply to the switch in applyReply.
const RootWrite* findRootWrite (Target target)
{
    for (const auto& row : rootWrites)
        if (row.target == target)
            return &row;
    return nullptr;
}

// Gives nullptr for a part that has no loop record; the caller skips such a part.
LumoLoopData* loopRecordOf (P& p, int part)
{
    switch (part)
    {
        case LumoMode::Drums:
            return &p.drumsLoopData;
        case LumoMode::Bass:
            return &p.bassLoopData;
        case LumoMode::Chords:
            return &p.chordsLoopData;
        case LumoMode::Lead:
            return &p.leadLoopData;
        default:
            return nullptr;
    }
}
} // namespace

void LumoComm::parseCommandGetDerived (GetCommand reply, juce::uint8 sequence, CompletionCallable done)
{
    // A length of zero or less is passed as 0. Without that, a length of -1 cast to size_t would
    // become the largest possible size.
    const auto decoded = Decoder::decode (reply.data, reply.length > 0 ? (size_t) reply.length : 0);
    applyReply (decoded, sequence, done);
}

// Maps the decoder's flag to the member that marks a request as under way. For the polled values
// these are the same flags that addAllPolling puts into the poll entries, so clearing one here
// shows the poll as answered. Replies without a flag give nullptr.
std::atomic<bool>* LumoComm::flagFor (Decoder::InFlight flag)
{
    switch (flag)
    {
        case Decoder::InFlight::activePart:
            return &activeModeInFlight;
        case Decoder::InFlight::ampVolume:
            return &ampVolumeInFlight;
        case Decoder::InFlight::loopActivity:
            return &anyEventsInLooperInFlight;
        case Decoder::InFlight::battery:
            return &batteryChargePercentInFlight;
        case Decoder::InFlight::loopCrcs:
            return &looperCrcsInFlight;
        case Decoder::InFlight::tempo:
            return &tempoInFlight;
        case Decoder::InFlight::transportState:
            return &transportStateInFlight;
        case Decoder::InFlight::bassVolume:
            return &bassVolumeInFlight;
        case Decoder::InFlight::chordsVolume:
            return &chordsVolumeInFlight;
        case Decoder::InFlight::drumsVolume:
            return &drumsVolumeInFlight;
        case Decoder::InFlight::leadVolume:
            return &leadVolumeInFlight;
        case Decoder::InFlight::none:
        default:
            return nullptr;
    }
}

// Takes a decoded reply through fixed steps: clear the flag, write the value, mark the response,
// complete the command. The flag and the completion are handled even when the value cannot be
// used, so a bad reply still ends the command that asked for it.
void LumoComm::applyReply (const Decoder::Result& reply, juce::uint8 sequence, const CompletionCallable& done)
{
    auto* transport = getCurrentTransport();
    auto* flag = flagFor (reply.flag);

    // The checksums of the loops clear their flag after their writes.
    if (flag != nullptr && reply.target != Target::looperCrcs)
        flag->store (false);

    // The decoder chooses whether the response is marked before or after the value is handled. The
    // mark is given at one of the two places, or at neither if the decoder names neither.
    if (reply.response == Decoder::Response::beforeWrite)
        transport->setResponseReceived (sequence);

    // This logs and nothing more; whether the value is used depends on reply.writable below.
    if (reply.tooShort)
        DebugLog (logTag, "ERROR --- parseCommandGetDerived - reply of group " + juce::String (reply.group) +
                              " parameter " + juce::String (reply.parameter) + " carries " +
                              juce::String ((int) reply.valueLength) + " value bytes of " +
                              juce::String ((int) reply.neededLength) + "; ignored");

    if (reply.writable)
    {
        const auto part = (LumoMode::ModeId) reply.part;
        const auto value = reply.intValue;

        // The table is tried first. Its targets then fall through the switch to the default, which
        // does nothing.
        if (const auto* row = findRootWrite (reply.target))
        {
            // Binds to the identifier itself and not to the local row pointer, so capturing it by
            // reference stays valid after this method returns.
            const auto& id = row->property;
            if (row->asBool)
                postWrite ([&id, value] (P& p) { p.setValue (value != 0, id, false); });
            else
                postWrite ([&id, value] (P& p) { p.setValue (value, id, false); });
        }

        switch (reply.target)
        {
            case Target::activeMode:
                // Judged when the write runs, as the volume is.
                postWrite (
                    [this, value] (P& p)
                    {
                        if (passesJustSetRule (LumoCommandSet::kGroupSystem, LumoCommandSet::kSystemActiveMode, value))
                            p.setValue (value, P::ActiveModePropertyId, false);
                    });
                break;
            case Target::bulkDataFlag:
                // Link and transfer state such as this flag, the bulk fields and the versions is
                // not part of the tree, so it is set right here on the calling thread and not
                // posted.
                bulkDataFlag = value != 0;
                break;
            case Target::saveStatus:
                bulk.saveStatusFlag = (juce::uint8) value;
                break;
            case Target::rxStatus:
                bulk.rxStatus = (juce::uint8) value;
                break;
            case Target::reloadState:
                reloadState = value != 0;
                break;
            case Target::seekerVersion:
                seekerVersion = (juce::uint8) value;
                break;
            case Target::modifierVersion:
                modifierVersion = (juce::uint8) value;
                break;
            case Target::bulkTxData:
                // An empty chunk is the end mark of the data being sent by the instrument; a chunk
                // with bytes is added to what was received so far.
                if (reply.bytes.empty())
                {
                    bulk.endOfTxData = true;
                }
                else
                {
                    bulk.appendReceived (reply.bytes.data(), reply.bytes.size());
                }
                break;
            case Target::txStatus:
                bulk.txStatus = (juce::uint8) value;
                break;

            case Target::volume:
                // Judged when the write runs on the message thread: a volume
                // the user turned after this reply was read still wins.
                postWrite (
                    [this, part, value, field = (juce::uint16) reply.parameter] (P& p)
                    {
                        // The reply's parameter is the key under which addAllPolling registered
                        // this part's volume, so a pending SET on one part does not hold back the
                        // volume of another.
                        if (passesJustSetRule (LumoCommandSet::kGroupAudioEngine, field, value))
                            p.setVolume (part, (juce::uint8) value);
                    });
                break;
            case Target::reverb:
                postWrite ([part, value] (P& p) { p.setReverb (part, (juce::uint8) value); });
                break;
            case Target::delay:
                postWrite ([part, value] (P& p) { p.setDelay (part, (juce::uint8) value); });
                break;

            case Target::tuning:
                // The text is made before posting, because reply is a reference to the caller's
                // local and may be gone when the write runs.
                postWrite ([part, text = tuningText (reply.bytes)] (P& p) { p.setTuning (part, text, false); });
                break;
            case Target::looperCrcs:
                postWrite (
                    [crcs = reply.crcs] (P& p)
                    {
                        // In the instrument's part order: Lead first, Drums last.
                        for (int index = 0; index < 4; ++index)
                            if (auto* loop = loopRecordOf (p, LumoMode::fromPartIndex (index)))
                                loop->setEventDataCrc (crcs[(size_t) index]);
                    });
                // Cleared after the write has been handed to postWrite, where the other flags are
                // cleared at the top of the method.
                if (flag != nullptr)
                    flag->store (false);
                break;
            case Target::songName:
                // Decoded from UTF-8 with an explicit length, then trimmed of white space at both
                // ends, before the text is posted.
                postWrite ([text = juce::String::fromUTF8 (reply.text.data(), (int) reply.text.size()).trim()] (P& p)
                           { p.setSongName (text); });
                break;
            case Target::presetCrcs:
                // The checksums are copied into the lambda and turned into the property's own list
                // type when the write runs.
                postWrite ([crcs = reply.crcs] (P& p) { p.setPresetCrcs (P::CrcList (crcs.begin(), crcs.end())); });
                break;
            case Target::presetName:
                postWrite ([part, text = juce::String::fromUTF8 (reply.text.data(), (int) reply.text.size()).trim()] (
                               P& p) { p.setPresetName (part, text); });
                break;

            case Target::quantize:
                postWrite ([part, value] (P& p) { p.setQuantize (part, (LumoQuantize::ml_quantizer_mode) value); });
                break;
            case Target::tempo:
            {
                const float tempo = reply.floatValue;
                postWrite (
                    [this, tempo] (P& p)
                    {
                        // The cast to double makes the var take the floating-point comparison in
                        // passesJustSetRule. As an integer, 120.5 and 120.9 would both be 120 and
                        // count as equal.
                        if (passesJustSetRule (LumoCommandSet::kGroupLooper, LumoCommandSet::kLooperTempo,
                                               (double) tempo))
                            p.setValue (tempo, P::TempoPropertyId, false);
                    });
                break;
            }

            // Goes to the log and is not stored anywhere.
            case Target::fileCrc:
                DebugLog ("Lumo_ParseFuncs", "received crc: 0x" + juce::String::toHexString (value));
                break;

            case Target::none:
            default:
                break;
        }
    }
    else if (reply.target == Target::looperCrcs && flag != nullptr)
    {
        // The early clearing leaves this target out, so a reply that cannot be written has to
        // clear the flag here; otherwise it would stay set.
        flag->store (false);
    }

    // By now values held in members are stored, but tree values have just been handed to postWrite
    // and may not be in the tree yet.
    if (reply.response == Decoder::Response::afterWrite)
        transport->setResponseReceived (sequence);

    // The completion is optional. It reports success for a reply that was too short as well, since
    // it stands for the answer having arrived, not for a value having been written.
    if (done)
        done (SendQueueAction::done_success);
    // Done last, so the completion above runs before the active send event and the transport are
    // reset.
    resetActiveSendEvent();
    transport->reset();
}
