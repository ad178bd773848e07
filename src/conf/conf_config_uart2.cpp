#include <vexocore/conf.h>

#include <cstring>
#include <termios.h>

int VLIBCConfigUart2(int fd) {
    if (fd < 0)
        return -1;
    struct termios tio;
    if (tcgetattr(fd, &tio) != 0)
        std::memset(&tio, 0, sizeof tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    // 8 data bits, no parity, one stop bit, no RTS/CTS handshake, raw input.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_lflag = 0;
    // Best effort: callers go on with the port as it is when a setting is
    // refused.
    tcsetattr(fd, TCSANOW, &tio);
    return 0;
}
