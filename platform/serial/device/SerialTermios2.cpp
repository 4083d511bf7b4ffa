// Arbitrary line rates through termios2. Kept apart from <termios.h>: the
// kernel's struct termios here and libc's cannot share a translation unit.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetCustomBaudRate(int fd, int baud)
{
    struct termios2 t { };
    if (ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = static_cast<speed_t>(baud);
    t.c_ospeed = static_cast<speed_t>(baud);
    t.c_cflag &= ~(CBAUD << IBSHIFT); // input rate follows the output rate field
    t.c_cflag |= BOTHER << IBSHIFT;
    return ioctl(fd, TCSETS2, &t) == 0;
}
