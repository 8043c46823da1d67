/*
 * Carries the line settings that SerialPort fills in through getConfig and applies through
 * setConfig. A default-built value means 115200 baud, 8 data bits, no parity, one stop bit and no
 * flow control; the numbers are stored unchecked.
 */
#pragma once

/** Line settings of a serial port: speed, frame format and flow control. */
struct SerialPortConfig
{
    enum Parity
    {
        ParityNone,
        ParityOdd,
        ParityEven
    };

    enum StopBits
    {
        StopBitsOne,
        StopBitsTwo
    };

    enum FlowControl
    {
        FlowControlNone,
        FlowControlHardware,
        FlowControlXonXoff
    };

    SerialPortConfig() = default;
    SerialPortConfig (int baud, int bits, Parity p, StopBits s, FlowControl f)
        : baudRate (baud), dataBits (bits), parity (p), stopBits (s), flowControl (f)
    {
    }

    int baudRate = 115200;
    int dataBits = 8;
    Parity parity = ParityNone;
    StopBits stopBits = StopBitsOne;
    FlowControl flowControl = FlowControlNone;
};
