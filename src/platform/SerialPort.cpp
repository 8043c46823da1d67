/*
 * Opens a terminal device for this process alone and translates between SerialPortConfig and the
 * system's termios flags. The descriptor in fd is the shared state, with -1 for no open port: open
 * stores it only once the port is claimed, the config methods read it, and close swaps it out.
 */
#include "platform/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Gives 0 for a rate outside the list, which setConfig takes as a refusal.
speed_t toSpeed (int baud)
{
    switch (baud)
    {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        default:
            return 0;
    }
}

// Searches toSpeed's own rates, so the two lists must be kept alike; a port running at another
// rate reads as 0.
int fromSpeed (speed_t speed)
{
    for (int baud : { 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600 })
        if (toSpeed (baud) == speed)
            return baud;
    return 0;
}
} // namespace

SerialPort::~SerialPort()
{
    close();
}

bool SerialPort::open (const juce::String& devicePath)
{
    close();
    path = devicePath;
    failed = false;

    // O_NONBLOCK keeps the open from waiting for a modem's carrier signal, and O_NOCTTY keeps the
    // port from becoming the process's controlling terminal.
    const int handle = ::open (devicePath.toRawUTF8(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;

    // Two claims: TIOCEXCL makes later opens of the terminal fail, and flock turns away programs
    // that already hold or later ask for the same advisory lock.
    if (! isatty (handle) || ::ioctl (handle, TIOCEXCL) != 0 || ::flock (handle, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (handle);
        return false;
    }

    fd = handle;
    return true;
}

bool SerialPort::getConfig (SerialPortConfig& config) const
{
    termios tio {};
    if (isClosed() || tcgetattr (fd.load(), &tio) != 0)
        return false;

    config.baudRate = fromSpeed (cfgetospeed (&tio));
    switch (tio.c_cflag & CSIZE)
    {
        case CS5:
            config.dataBits = 5;
            break;
        case CS6:
            config.dataBits = 6;
            break;
        case CS7:
            config.dataBits = 7;
            break;
        // CSIZE covers four values, so what remains here is CS8.
        default:
            config.dataBits = 8;
            break;
    }
    // PARODD counts only when PARENB is set, so that one is tested first.
    config.parity = (tio.c_cflag & PARENB) == 0   ? SerialPortConfig::ParityNone
                    : (tio.c_cflag & PARODD) != 0 ? SerialPortConfig::ParityOdd
                                                  : SerialPortConfig::ParityEven;
    config.stopBits = (tio.c_cflag & CSTOPB) != 0 ? SerialPortConfig::StopBitsTwo : SerialPortConfig::StopBitsOne;
    // Hardware flow control wins when both kinds are set, as the config can name only one.
    config.flowControl = (tio.c_cflag & CRTSCTS) != 0          ? SerialPortConfig::FlowControlHardware
                         : (tio.c_iflag & (IXON | IXOFF)) != 0 ? SerialPortConfig::FlowControlXonXoff
                                                               : SerialPortConfig::FlowControlNone;
    return true;
}

bool SerialPort::setConfig (const SerialPortConfig& config)
{
    const speed_t speed = toSpeed (config.baudRate);
    termios tio {};
    if (isClosed() || speed == 0 || config.dataBits < 5 || config.dataBits > 8 || tcgetattr (fd.load(), &tio) != 0)
        return false;

    // Starts from the port's present settings, so that flags not dealt with here keep their
    // values. Raw mode turns off echo, line editing and character translation, and has to come
    // before the fields below because it sets the character size and parity too.
    cfmakeraw (&tio);
    cfsetispeed (&tio, speed);
    cfsetospeed (&tio, speed);

    tio.c_cflag &= (tcflag_t) ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    static const tcflag_t sizes[] = { CS5, CS6, CS7, CS8 };
    // The range check above keeps the index within 0 to 3: 8 data bits give sizes[3], which is
    // CS8.
    tio.c_cflag |= sizes[config.dataBits - 5];
    if (config.parity != SerialPortConfig::ParityNone)
        tio.c_cflag |= PARENB | (config.parity == SerialPortConfig::ParityOdd ? PARODD : 0);
    if (config.stopBits == SerialPortConfig::StopBitsTwo)
        tio.c_cflag |= CSTOPB;

    // Raw mode clears IXON but leaves IXOFF and IXANY as they were.
    tio.c_iflag &= (tcflag_t) ~(IXON | IXOFF | IXANY);
    if (config.flowControl == SerialPortConfig::FlowControlHardware)
        tio.c_cflag |= CRTSCTS;
    else if (config.flowControl == SerialPortConfig::FlowControlXonXoff)
        tio.c_iflag |= IXON | IXOFF;

    // Reads are driven by poll(); a read returns what is there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    return tcsetattr (fd.load(), TCSANOW, &tio) == 0;
}

void SerialPort::close()
{
    // The exchange hands the descriptor to one caller only, so a repeated or simultaneous close
    // cannot close a number the system has since given to something else.
    const int handle = fd.exchange (-1);
    if (handle >= 0)
    {
        ::flock (handle, LOCK_UN);
        ::close (handle);
    }
}
