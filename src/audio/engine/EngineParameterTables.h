#pragma once

#include "audio/engine/PatchParameterTable.h"

/** The engine's byte tables, one per block kind: row i describes byte i. */
extern const PatchParameterTable synth_voice_parameters;
extern const PatchParameterTable drum_voice_parameters;
extern const PatchParameterTable cymbal_voice_parameters;
extern const PatchParameterTable shaker_voice_parameters;
extern const PatchParameterTable drum_sample_voice_parameters;
extern const PatchParameterTable mixer_parameters;
