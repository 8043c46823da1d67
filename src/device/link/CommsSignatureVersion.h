#pragma once

/** Frame signature version: 1 = start bytes 0x2D 0x3E, 2 = 0x82 0x01. */
enum CommsSignatureVersion
{
    CommsSignatureVersion1 = 1,
    CommsSignatureVersion2 = 2
};
