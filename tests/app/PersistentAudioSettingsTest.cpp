#include "app/PersistentAudioSettings.h"
#include "foundation/NuvraLogger.h"
#include "foundation/Pathfinder.h"

#include "support/DummyAudioDeviceType.h"
#include "support/LogLineRecorder.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace
{
/** Counts the manager's change messages; registered after the settings
    listener, so when it has heard a change the settings have too. */
struct ChangeCounter : juce::ChangeListener
{
    int changes = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
};

/** One run of the application's audio side: the settings listener, a
    dummy device type instead of the sound card, and a change counter. */
struct AudioRun
{
    PersistentAudioSettings settings;
    juce::AudioDeviceManager& manager = settings.getAudioDeviceManager();
    ChangeCounter counter;

    AudioRun()
    {
        manager.addAudioDeviceType (std::make_unique<DummyAudioDeviceType>());
        manager.addChangeListener (&counter);
    }
    ~AudioRun()
    {
        manager.removeChangeListener (&counter);
        manager.closeAudioDevice();
    }

    /** Runs action and pumps until the change it causes has been delivered. */
    template <typename Action>
    bool change (Action action)
    {
        const int before = counter.changes;
        action();
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (counter.changes == before)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return true;
    }

    bool chooseBuffer (int bufferSize)
    {
        return change (
            [&]
            {
                auto setup = manager.getAudioDeviceSetup();
                setup.bufferSize = bufferSize;
                setup.sampleRate = 48000.0;
                EXPECT_EQ (manager.setAudioDeviceSetup (setup, true), "");
            });
    }
};
} // namespace

TEST (PersistentAudioSettingsTest, SavesEveryExplicitSetUpAndTheNextRunRestoresIt)
{
    TemporaryHome home;
    const auto file = Pathfinder::getAudioPropertiesFile();
    ASSERT_TRUE (file.isAChildOf (home.getFolder()));
    {
        AudioRun run;
        // The default device is no choice of the user's: nothing is saved.
        ASSERT_TRUE (run.change ([&] { EXPECT_EQ (run.manager.initialise (2, 2, nullptr, true), ""); }));
        ASSERT_NE (run.manager.getCurrentAudioDevice(), nullptr);
        EXPECT_FALSE (file.exists());

        ASSERT_TRUE (run.chooseBuffer (256));
        ASSERT_TRUE (file.existsAsFile());
        const auto text = file.loadFileAsString();
        EXPECT_TRUE (text.startsWith ("<?xml"));
        EXPECT_TRUE (text.contains ("\r\n"));
        const auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "DEVICESETUP");
        EXPECT_EQ (xml->getStringAttribute ("deviceType"), DummyAudioDeviceType::dummyTypeName);
        EXPECT_EQ (xml->getStringAttribute ("audioOutputDeviceName"), DummyAudioDeviceType::dummyDeviceName);
        EXPECT_EQ (xml->getIntAttribute ("audioDeviceBufferSize"), 256);
        EXPECT_EQ (xml->getDoubleAttribute ("audioDeviceRate"), 48000.0);
    }

    // A second run: the manager is new, the saved set-up opens again and the
    // first change message writes the same set-up back.
    const auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    ASSERT_TRUE (file.deleteFile());
    AudioRun run;
    ASSERT_TRUE (run.change ([&] { EXPECT_EQ (run.manager.initialise (2, 2, saved.get(), true), ""); }));
    EXPECT_EQ (run.manager.getAudioDeviceSetup().bufferSize, 256);
    EXPECT_EQ (run.manager.getAudioDeviceSetup().sampleRate, 48000.0);
    const auto rewritten = juce::parseXML (file);
    ASSERT_NE (rewritten, nullptr);
    EXPECT_TRUE (rewritten->isEquivalentTo (saved.get(), false));
}

TEST (PersistentAudioSettingsTest, AFailedWriteIsLoggedOnEachChangeAndNothingElseHappens)
{
    TemporaryHome home;
    const auto file = Pathfinder::getAudioPropertiesFile();
    // A folder in the file's place cannot be replaced by the file.
    ASSERT_TRUE (file.getChildFile ("keep").create().wasOk());

    LogLineRecorder logger;
    {
        AudioRun run;
        ASSERT_TRUE (run.change ([&] { run.manager.initialise (2, 2, nullptr, true); }));
        ASSERT_TRUE (run.chooseBuffer (256));
        ASSERT_TRUE (run.chooseBuffer (512));
    }
    ASSERT_TRUE (NuvraLogger::getInstance().waitUntilFlushed (10000));

    int failures = 0;
    for (const auto& line : logger.lines())
        if (line.contains ("PersistentAudioSettings") && line.contains ("failed to update audio.properties file"))
            ++failures;
    EXPECT_EQ (failures, 2);
    EXPECT_TRUE (file.getChildFile ("keep").existsAsFile());
}
