// Shared by the save tests: a way to make a file unreadable that holds for
// root too.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// While it lives, no further file can be opened (EMFILE), whoever runs the
// test: the soft descriptor limit sits at the lowest free descriptor.
class NoFreeFds {
public:
    NoFreeFds() {
        getrlimit(RLIMIT_NOFILE, &old_);
        int lowest = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest >= 0) close(lowest);
        rlimit tight = old_;
        tight.rlim_cur = lowest >= 0 ? (rlim_t)lowest : 0;
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeFds() { setrlimit(RLIMIT_NOFILE, &old_); }
    NoFreeFds(const NoFreeFds &) = delete;
    NoFreeFds &operator=(const NoFreeFds &) = delete;

private:
    rlimit old_;
};
