/* Peak resident memory of a program in a process that is nothing but that
 * program: installed in place of PROGRAM, this wrapper runs PROGRAM.measured
 * (same arguments, same standard streams) as its only child and, once it has
 * ended, writes the child's peak resident size in kilobytes, taken with
 * getrusage(RUSAGE_CHILDREN), to PROGRAM.peak. The child is started by
 * vfork and exec from this small process, so no page of a larger parent
 * (a benchmark, a test runner) is counted in its peak. Exits with the
 * child's status. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    (void)argc;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 16);
    if (n <= 0) return 127;
    self[n] = '\0';
    char target[4096 + 16], report[4096 + 16];
    snprintf(target, sizeof target, "%s.measured", self);
    snprintf(report, sizeof report, "%s.peak", self);
    argv[0] = target;
    const pid_t pid = vfork();
    if (pid < 0) return 127;
    if (pid == 0) {
        execv(target, argv);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 127;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    getrusage(RUSAGE_CHILDREN, &usage);
    FILE* out = fopen(report, "w");
    if (out) {
        fprintf(out, "%ld\n", usage.ru_maxrss);
        fclose(out);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
