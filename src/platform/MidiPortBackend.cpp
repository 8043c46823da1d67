/*
 * Keeps the process-wide choice of MIDI backend in one atomic pointer, where null means the JUCE
 * backend.
 */
#include "platform/MidiPortBackend.h"

#include "platform/MidiPortBackendJuce.h"

#include <atomic>

namespace
{
std::atomic<MidiPortBackend*> installed{ nullptr };
}

MidiPortBackend& MidiPortBackend::getCurrent()
{
    if (auto* backend = installed.load())
        return *backend;
    // Built on the first call that finds nothing installed.
    static MidiPortBackendJuce juceBackend;
    return juceBackend;
}

void MidiPortBackend::setCurrent (MidiPortBackend* backend)
{
    installed = backend;
}
