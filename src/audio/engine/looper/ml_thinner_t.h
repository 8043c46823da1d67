/*
 * State of the thinner; cc is indexed by ml_thnr_group_index, pressure first, and pitch bend has
 * its own group type.
 */
#pragma once

#include "audio/engine/looper/ml_thnr_cc_group_t.h"
#include "audio/engine/looper/ml_thnr_group_index.h"
#include "audio/engine/looper/ml_thnr_pb_group_t.h"

#include <cstdint>

struct ml_thinner_t
{
    ml_thnr_cc_group_t cc[ML_THNR_NUM_CC_GROUPS];
    ml_thnr_pb_group_t pbend;
    uint32_t mode;
    uint32_t lastProcessTime;
};
