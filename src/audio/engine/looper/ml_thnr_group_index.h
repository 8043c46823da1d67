#pragma once

#include <cstdint>

/** Controller groups of the thinner, in this order. */
enum ml_thnr_group_index : int
{
    ML_THNR_PRESSURE = 0,
    ML_THNR_CC_A = 1,
    ML_THNR_CC_B = 2,
    ML_THNR_CC_C = 3,
    ML_THNR_NUM_CC_GROUPS = 4
};
