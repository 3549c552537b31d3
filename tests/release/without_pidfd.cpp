// without_pidfd COMMAND [ARGUMENT...]: runs COMMAND, and everything it starts, on a kernel that
// seems to lack process file descriptors: waitid(P_PIDFD, ...) fails with ENOSYS.
//
// For programs of another architecture run through Debian 12's qemu-user (7.2): it passes that
// waitid on, so Qt's process launcher finds pidfds supported, but refuses the clone flag
// CLONE_PIDFD that the launcher then asks for ("fork failure: Invalid argument"). Told that there
// are none, Qt starts processes the classic way. The filter sees the emulator's own calls, which
// are this machine's (x86-64).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <seccomp.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    // waitid's first argument, the kind of ID it waits on, is P_PIDFD.
    const scmp_arg_cmp onPidfd { .arg = 0, .op = SCMP_CMP_EQ, .datum_a = P_PIDFD, .datum_b = 0 };
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr
        || seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(waitid), 1, onPidfd) != 0
        || seccomp_load(filter) != 0) {
        std::fprintf(stderr, "%s: cannot install the seccomp filter\n", argv[0]);
        return 1;
    }
    seccomp_release(filter);
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 127;
}
