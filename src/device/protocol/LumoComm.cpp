// Construction, initialisation and the binding table of the command layer.

#include "device/protocol/LumoComm.h"

// The clock is usable from the start, but no property is bound to a command until derivedInit
// runs.
LumoComm::LumoComm() : millisecondClock ([] { return juce::Time::getMillisecondCounter(); }) {}

LumoComm::~LumoComm()
{
    // The link's threads decode into the state record and run the bindings'
    // commands: they stop before any member of this layer goes.
    stopCommsThreads();
    // Cancelling comes after the threads have stopped, since a thread still decoding could post
    // another write behind the cancel. Posted writes hold a plain pointer to this object.
    treeWriter.cancelPending();
}

// The order matters: the record is wrapped around the runtime tree first, because
// initSynthPatchCallbacks resolves the patch records from it and registers listeners on their
// trees.
void LumoComm::derivedInit (juce::ValueTree, juce::ValueTree runtimeDeviceTree)
{
    deviceProperties.wrapOrCreate (runtimeDeviceTree);
    bindCommands();
    initSynthPatchCallbacks();
    // The record starts listening to its own tree only after its callables are set, so a change
    // cannot arrive while they are still missing. addListener does not replay values already in
    // the tree, so registering sends nothing.
    deviceProperties.valueTree.addListener (&deviceProperties);
    // The high list filled here is also searched by queueAudioEngineSetCommand and
    // dequeueAudioEngineSetCommands, which keep the pending state of a just-written value in its
    // poll entry.
    addAllPolling();
    addAllConnectionEvents();
}

// The answer to a SET changes no state in this layer, and the completion callable is not called
// here.
void LumoComm::parseCommandSetDerived (SetCommand, juce::uint8, CompletionCallable) {}

// dequeueAudioEngineSetCommands stamps pendingSince from juce::Time directly, so times from an
// injected clock compare with those stamps only when both run on the same scale.
void LumoComm::setMillisecondClock (MillisecondClock clock)
{
    std::lock_guard<std::mutex> lock (justSetLock);
    millisecondClock = std::move (clock);
}

// The callable may run after the caller has returned, so it must own what it uses: capture values,
// not references to locals. It is moved into the posted task, which hands it this layer's record.
void LumoComm::postWrite (std::function<void (LumoDeviceProperties&)> write)
{
    treeWriter.post ([this, write = std::move (write)] { write (deviceProperties); });
}

//==============================================================================
void LumoComm::bindCommands()
{
    using P = LumoDeviceProperties;
    // The lambdas below capture only this, not the local reference p. They are stored in a member
    // of the same object, so they go when it goes.
    auto& p = deviceProperties;

    p.onActiveMode = [this] (ModeId part) { queueActiveMode (part); };
    p.onAmpVolume = [this] (juce::uint8 volume) { queueSetAmpVolume (volume); };
    p.onAutoPowerDown = [this] (bool enabled) { queueAutoPowerDown (enabled); };
    p.onBezierCurves = [this] (ModeId part, juce::String data) { handleBezierCurves (part, data); };
    // Delay, reverb and volume have no command of their own. Each becomes a field write whose
    // queue is chosen from the field's address, so edits made close together can share one SET.
    p.onDelay = [this] (ModeId part, juce::uint8 delay)
    { queueAudioEngineSetCommand (LumoCommandSet::delayField (part), delay); };
    p.onDeviceUiLock = [this] (bool locked) { queueSetDeviceUiLock (locked); };
    p.onTriggerDfuMode = [this] { queueDfuModeCommand(); };
    p.onTriggerEraseActiveLoop = [this] { queueEraseActiveLoop(); };
    p.onTriggerEraseSong = [this] { queueEraseSong(); };
    p.onEventCurveAssignments = [this] (ModeId part, juce::String data) { handleEventCurveAssignments (part, data); };
    p.onGestureCurveAssignments = [this] (ModeId part, juce::String data)
    { handleGestureCurveAssignments (part, data); };
    p.onTriggerIncModifierVersion = [this] { queueIncrementModifierVersion(); };
    p.onTriggerIncSeekerVersion = [this] { queueIncrementSeekerVersion(); };
    p.onMetronomeMode = [this] (e_metronome_mode mode) { queueSetMetronomeMode (mode); };
    p.onMidiMode = [this] (P::MidiMode mode) { queueMidiModeCommand (mode); };
    p.onPitchBendRange = [this] (juce::uint8 range) { queuePitchBendRange (range); };
    p.onMobileMidiMode = [this] (bool mobile) { queueUsbMode (mobile); };
    p.onVibration = [this] (bool enabled) { queueVibration (enabled); };
    p.onPresetName = [this] (ModeId part, juce::String name) { queuePresetName (part, name); };
    p.onPresetCrcs = [this] (P::CrcList crcs) { queuePresetCrcs (crcs); };
    p.onQuantize = [this] (ModeId part, LumoQuantize::ml_quantizer_mode mode) { queueQuantize (part, mode); };
    p.onRequestAmpVolume = [this] { queueRequestAmpVolume(); };
    p.onRequestBatteryChargePercent = [this] { queueRequestBatteryChargePercent(); };
    p.onRequestLooperCrcs = [this] { queueRequestLooperCrcs(); };
    p.onRequestPresetCrcs = [this] { queueRequestPresetCrcs(); };
    // The request properties carry no argument, so there is one per part and the binding supplies
    // the part. The loop, modifier and seeker triggers below follow the same pattern.
    p.onRequestBassPresetData = [this] { handleRequestPresetData (LumoMode::Bass); };
    p.onRequestChordsPresetData = [this] { handleRequestPresetData (LumoMode::Chords); };
    p.onRequestDrumsPresetData = [this] { handleRequestPresetData (LumoMode::Drums); };
    p.onRequestLeadPresetData = [this] { handleRequestPresetData (LumoMode::Lead); };
    p.onRequestSongData = [this] { handleRequestSongData(); };
    p.onRequestTransportState = [this] { queueRequestTransportState(); };
    p.onTriggerRestart = [this] { queueRestartCommand(); };
    // Completion goes through the queue instead of being reported at once, because the content
    // pushes before it are themselves only queued.
    p.onQueueLoadPresetComplete = [this] { queueLoadPresetCompleteCallback(); };
    p.onQueueLoadSongComplete = [this] { queueLoadSongCompleteCallback(); };
    p.onQueueProgressMessage = [this] (juce::String message) { queueProgressMessage (message); };
    p.onQueuePullPresetComplete = [this] { queuePullPresetCompleteCallback(); };
    p.onQueuePullSongComplete = [this] { queuePullSongCompleteCallback(); };
    p.onTriggerReloadSynthPart = [this] { queueReloadSynthPart(); };
    p.onReverb = [this] (ModeId part, juce::uint8 reverb)
    { queueAudioEngineSetCommand (LumoCommandSet::reverbField (part), reverb); };
    p.onRootNote = [this] (juce::int8 note) { queueRootNote (note); };
    p.onScale = [this] (juce::int8 scale) { queueScaleIndex (scale); };
    p.onSendUserConfig = [this] { handleSendUserConfig(); };
    p.onSongName = [this] (juce::String name) { queueSetSongName (name); };
    p.onSpeakerEnable = [this] (bool enabled) { queueSpeakerEnable (enabled); };
    p.onTempo = [this] (float tempo) { queueTempo (tempo); };
    p.onTransportCommand = [this] (juce::uint8 command) { queueTransport (command); };
    p.onTriggerSendBassLoops = [this] { handleSendLoops (LumoMode::Bass); };
    p.onTriggerSendChordsLoops = [this] { handleSendLoops (LumoMode::Chords); };
    p.onTriggerSendDrumsLoops = [this] { handleSendLoops (LumoMode::Drums); };
    p.onTriggerSendLeadLoops = [this] { handleSendLoops (LumoMode::Lead); };
    p.onTriggerSendBassModifiers = [this] (juce::StringArray m) { handleSendModifiers (LumoMode::Bass, m); };
    p.onTriggerSendChordsModifiers = [this] (juce::StringArray m) { handleSendModifiers (LumoMode::Chords, m); };
    p.onTriggerSendDrumsModifiers = [this] (juce::StringArray m) { handleSendModifiers (LumoMode::Drums, m); };
    p.onTriggerSendLeadModifiers = [this] (juce::StringArray m) { handleSendModifiers (LumoMode::Lead, m); };
    p.onTriggerSendBassSeekers = [this] (juce::StringArray s) { handleSendSeekers (LumoMode::Bass, s); };
    p.onTriggerSendChordsSeekers = [this] (juce::StringArray s) { handleSendSeekers (LumoMode::Chords, s); };
    p.onTriggerSendDrumsSeekers = [this] (juce::StringArray s) { handleSendSeekers (LumoMode::Drums, s); };
    p.onTriggerSendLeadSeekers = [this] (juce::StringArray s) { handleSendSeekers (LumoMode::Lead, s); };
    p.onTriggerStartDeviceDetection = [this] { restartDeviceDetection(); };
    p.onTuning = [this] (ModeId part, juce::String tuning) { queueModeTuning (part, tuning); };
    // A volume that is polled is also held against stale replies. Setting 90 stores pendingValue
    // 90, sets pendingSet and zeroes pendingSince; the send then stamps the time from which the
    // hold counts.
    p.onVolume = [this] (ModeId part, juce::uint8 volume)
    { queueAudioEngineSetCommand (LumoCommandSet::volumeField (part), volume); };
}
