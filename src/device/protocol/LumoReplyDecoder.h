#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Reads the body of one GET reply from the instrument (group, parameter
    high and low byte, value) into what the command layer must do with it:
    which target the value goes to, the value itself, which in-flight flag
    the reply clears and when the reply is marked as received. It reads no
    byte past the body's end and touches no state, so it can take any bytes
    (the command layer applies the result; the fuzz target feeds it noise). */
class LumoReplyDecoder
{
public:
    /** Where a decoded value goes. */
    enum class Target
    {
        none,
        // kGroupSystem
        activeMode,
        bulkDataFlag,
        saveStatus,
        rxStatus,
        reloadState,
        seekerVersion,
        modifierVersion,
        bulkTxData,
        txStatus,
        autoPowerDown,
        mobileMidiMode,
        // kGroupAudioEngine
        volume,
        reverb,
        delay,
        // kGroupState
        ampVolume,
        tuning,
        speakerEnable,
        midiMode,
        pitchBendRange,
        batteryChargePercent,
        rootNote,
        scale,
        looperCrcs,
        songName,
        presetCrcs,
        presetName,
        vibration,
        metronomeMode,
        presetDirWriteCounter,
        songDirWriteCounter,
        samplePoolDirWriteCounter,
        // kGroupLooper
        transportState,
        quantize,
        tempo,
        anyEventsInLooper,
        // kGroupFile
        fileCrc
    };

    /** The command layer's in-flight flags a reply clears. */
    enum class InFlight
    {
        none,
        activePart,
        ampVolume,
        loopActivity,
        battery,
        loopCrcs,
        tempo,
        transportState,
        bassVolume,
        chordsVolume,
        drumsVolume,
        leadVolume
    };

    /** When the reply is marked as received on the transport, relative to
        the write of its value. */
    enum class Response
    {
        notMarked,
        beforeWrite,
        afterWrite
    };

    struct Result
    {
        int group = -1;
        int parameter = -1;
        Target target = Target::none;
        InFlight flag = InFlight::none;
        Response response = Response::notMarked;

        /** The value is complete and valid: write it. False for a value
            shorter than its row needs, and for a text that is not UTF-8. */
        bool writable = false;
        /** The value is shorter than its row needs (nothing was read). */
        bool tooShort = false;
        /** The value's length and the length its row needs. */
        size_t valueLength = 0;
        size_t neededLength = 0;

        /** The part (LumoMode::ModeId) of a per-part row. */
        int part = -1;
        /** Integer and boolean values (booleans as 0 or 1). */
        int32_t intValue = 0;
        /** The tempo in beats per minute. */
        float floatValue = 0.0f;
        /** A text up to its first zero byte, as received (valid UTF-8, not trimmed). */
        std::string text;
        /** The notes of a tuning, or the bytes of a bulk data reply. */
        std::vector<uint8_t> bytes;
        /** Four checksums in the order received. */
        std::array<uint32_t, 4> crcs {};
    };

    static Result decode (const uint8_t* body, size_t length);

    /** True when the bytes up to the first zero byte (or the end) are
        well-formed UTF-8: no stray continuation bytes, no overlong forms,
        no surrogates, nothing above U+10FFFF. */
    static bool isValidUtf8UpToZero (const uint8_t* bytes, size_t length);
};
