// The least any reader of a pseudo-terminal can do: the slave in raw mode,
// then blocking reads of 64 KiB in a loop until the stream ends with the
// end mark. The side-by-side benchmark drains its stream through this to
// see how fast the kernel lets a reader take it.
//
//   bare_reader SLAVE END-MARK
//
// Prints "ready" once the slave is set up, and the byte count at the end.

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_reader SLAVE END-MARK\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd < 0 || ::tcgetattr(fd, &t) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        std::perror("tcsetattr");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const std::string mark = argv[2];
    std::vector<char> buffer(65536);
    std::string tail; // the last bytes seen, for a mark cut by a read boundary
    long long total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        total += n;
        tail.append(buffer.data() + (n > ssize_t(mark.size()) ? n - ssize_t(mark.size()) : 0),
                    size_t(n > ssize_t(mark.size()) ? mark.size() : size_t(n)));
        if (tail.size() > mark.size())
            tail.erase(0, tail.size() - mark.size());
        if (tail == mark)
            break;
    }
    std::printf("%lld bytes\n", total);
    return 0;
}
