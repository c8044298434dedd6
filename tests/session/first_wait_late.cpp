// Preloaded into kal-session (LD_PRELOAD) by the event-order test: the first wait of its event
// loop, Qt's poll of several descriptors, starts 200 ms late, as on a machine too busy to run
// the recorder the moment its runner starts. Whatever the runner writes at once is then in the
// pipe together with the news that it started. Earlier, smaller polls are left alone.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

extern "C" int poll(struct pollfd *descriptors, nfds_t count, int timeout)
{
    using Poll = int (*)(struct pollfd *, nfds_t, int);
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    static bool delayed = false;
    if (!delayed && count >= 3) {
        delayed = true;
        usleep(200000);
    }
    return real(descriptors, count, timeout);
}
