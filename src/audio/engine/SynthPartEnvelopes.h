#pragma once

#include "audio/engine/EnvelopeParams.h"

/** The three envelope settings of a synth part, shared by its voices. */
struct SynthPartEnvelopes
{
    EnvelopeParams vca1;
    EnvelopeParams filter;
    EnvelopeParams vca2;
};
