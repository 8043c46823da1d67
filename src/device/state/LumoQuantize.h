#pragma once

/** How a part's loop is quantized; offered to the user as "As Recorded",
    "Snap to Grid" and "Lumo Groove", in this order. */
struct LumoQuantize
{
    enum ml_quantizer_mode : int
    {
        kQuantizeAsRecorded = 0,
        kQuantizeSnapToGrid = 1,
        kQuantizeGroove = 2
    };
};
