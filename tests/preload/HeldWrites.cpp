// Preloaded into the program by a test: a slow disk that the test controls. While the file
// that ZO_HELD_WRITES_GATE names is there, every file write the program makes durable
// (fdatasync) waits for it to go; the first to wait makes "<gate>.held" to tell the test.
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" int fdatasync(int fd)
{
    using Call = int (*)(int);
    static const auto next = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "fdatasync"));
    if (const char* gate = std::getenv("ZO_HELD_WRITES_GATE"); gate && ::access(gate, F_OK) == 0) {
        const std::string held = std::string(gate) + ".held";
        const int told = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (told >= 0)
            ::close(told);
        while (::access(gate, F_OK) == 0)
            ::usleep(10000);
    }
    return next(fd);
}
