// noexchange PROGRAM [ARGUMENT...]: runs the program as on a file system that cannot exchange two
// paths. A seccomp filter, inherited by everything the program starts, makes renameat2 with
// RENAME_EXCHANGE fail with EINVAL, as the kernel answers for such a file system; every other
// call, plain renames included, goes through.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: noexchange PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto low = [](int argument) {
        return static_cast<unsigned>(offsetof(seccomp_data, args) +
                                     argument * sizeof(unsigned long long));
    };
    sock_filter program[] = {
        // Another architecture's calls are not looked at.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // renameat2(olddirfd, oldpath, newdirfd, newpath, flags): the flags' low word.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, low(4)),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, RENAME_EXCHANGE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EINVAL & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("noexchange: seccomp");
        return 125;
    }
    execvp(argv[1], argv + 1);
    std::perror("noexchange: exec");
    return 127;
}
