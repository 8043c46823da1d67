#pragma once

#include "content/editbuffer/SongEditBufferInterface.h"
#include "content/library/PresetLibrary.h"
#include "content/library/SongLibrary.h"
#include "content/records/TuningLibrary.h"
#include "device/link/CommProperties.h"
#include "device/state/LumoDeviceProperties.h"
#include "foundation/RuntimeRootProperties.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** The song operations that involve the instrument or several records at
    once: pulling the instrument's song, saving it into the library, retuning
    a song and its presets, and loading a library song into the instrument's
    song slot. Keeps the application from quitting while a pull runs. */
class SongLibraryInterface
{
public:
    using Callback = std::function<void()>;

    SongLibraryInterface();
    ~SongLibraryInterface();

    void init (const juce::ValueTree& runtimeDeviceTree, const juce::ValueTree& persistentDeviceTree);

    /** Asks the instrument for its song; the continuation runs (on the thread
        that runs the send queue) once the pull has completed. */
    void doAsyncPullFromDevice (Callback continuation);

    void saveSongFromEditBuffer (std::function<void (std::function<void (bool)>)> askToSave, Callback onStart,
                                 std::function<void (const juce::String&, Callback, Callback)> askToOverwrite,
                                 Callback onFinish);

    static void updateSongTuning (SongEntry& song, juce::int8 scaleIndex, const juce::String& rootNote,
                                  const juce::ValueTree& tuningLibrary, const juce::Array<juce::ValueTree>& presets);

    static void activateSongOnPavona (const SongEntry& song, const juce::ValueTree& runtimeDeviceTree);

    /** CRC-32 (reflected 0xEDB88320, initial 0, no final inversion) of the
        framework's serialisation of a tree. */
    static juce::uint32 getTreeCrc (const juce::ValueTree& tree);

    bool isPullPending() const { return pullPending; }

    RuntimeRootProperties runtimeRoot;
    CommProperties commProperties;
    LumoDeviceProperties deviceProperties { LumoDeviceProperties::LumoDevicePropertiesId };
    SongLibrary songLibrary;
    PresetLibrary presetLibrary;
    SongEditBufferInterface editBuffer;
    TuningLibrary tuningLibrary;

private:
    void pullCompleted();
    void pullAbandoned();

    juce::ValueTree runtimeTree;
    std::atomic<bool> pullPending { false };
    std::mutex callbackLock; // the send thread runs what the message thread stores
    Callback onPullComplete, onSaveStarted, onSaveFinished;
    // Functions handed out (the overwrite question's) hold it weakly and do
    // nothing once the interface has gone.
    std::shared_ptr<bool> lifetime = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SongLibraryInterface)
};
