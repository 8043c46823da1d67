#pragma once

#include "support/PseudoTerminal.h"
#include "support/SimulatedInstrument.h"

/** The simulated instrument behind a pseudo-terminal: the application opens
    getPortPath() (or a link made with createLink) as the instrument's serial
    port. hangUp() makes the instrument vanish. */
class SimulatedSerialInstrument : public SimulatedInstrument
{
public:
    SimulatedSerialInstrument();
    ~SimulatedSerialInstrument() override;

    /** False when no pseudo-terminal could be made. */
    bool isReady() const { return ready; }

    juce::String getPortPath() const { return pty.getSlavePath(); }
    juce::File createLink (const juce::File& folder, const juce::String& name) const
    {
        return pty.createLink (folder, name);
    }

    /** Closes the instrument's side: the application's port hangs up. */
    void hangUp() { pty.closeMaster(); }

    PseudoTerminal& getPseudoTerminal() { return pty; }

private:
    PseudoTerminal pty;
    bool ready = false;
};
