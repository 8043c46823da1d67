#pragma once

/** The instrument's metronome setting as it travels through the state tree. */
enum e_metronome_mode : int
{
    kMetronomeOff = 0,
    kMetronomeOn = 1,
    kMetronomeMode2 = 2
};
