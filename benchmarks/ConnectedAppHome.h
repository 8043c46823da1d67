#pragma once

#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedFileSystem.h"
#include "support/SimulatedSerialInstrument.h"
#include "support/TemporaryHome.h"

#include <juce_core/juce_core.h>

#include <memory>

/** A temporary home for the built app with the simulated instrument
    (serial number "PV20000001") on a pseudo-terminal in its device folder,
    answering the app's polls and connection requests. An app started while
    this lives finds the instrument there: the device folder is in this
    process's environment (LUMO2_SERIAL_DEVICE_FOLDER) until then. The app's
    debug log is read as it grows. */
class ConnectedAppHome
{
public:
    ConnectedAppHome();
    ~ConnectedAppHome();

    juce::File getFolder() const { return home.getFolder(); }

    /** The app's debug log so far; empty before the app has written it. */
    juce::String readLog() const;
    bool logContains (const juce::String& text) const { return readLog().contains (text); }
    /** Deletes the log, so that what is read afterwards comes from the next start. */
    void forgetLog() const;

    /** Takes the instrument away as pulling its cable does: the port hangs
        up and its entry leaves the device folder. For good: an app started
        afterwards finds no instrument. */
    void unplug() { instrument.hangUp(); }

    /** Gives the instrument a file system whose synchronisation takes its
        time: sampleSets sample sets in its user pool, each listed in turn,
        and every step of a bulk transfer answered stepDelayMs late (below
        the link's resend time), as an instrument busy with its flash does.
        The app keeps its progress dialog up while listings come. Before the
        app starts. */
    void holdSynchronisationOpen (int sampleSets, int stepDelayMs);

private:
    TemporaryHome home;
    juce::File log;
    SimulatedSerialInstrument instrument;
    std::unique_ptr<SimulatedBulkEndpoint> bulk;
    std::unique_ptr<SimulatedFileSystem> files;

    JUCE_DECLARE_NON_COPYABLE (ConnectedAppHome)
};
