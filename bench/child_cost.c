/* Runs a command as a child and prints what the child alone cost: its CPU time (user and
 * system, in microseconds) and its peak resident set (in KiB), as the kernel counts them for
 * the child's whole life, start-up included.
 *
 *   child_cost [-i INPUT] COMMAND [ARGUMENT...]
 *
 * INPUT becomes the child's standard input; its standard output and error go to /dev/null. Prints
 * "CPU_MICROSECONDS MAX_RSS_KIB EXIT_STATUS".
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* input = "/dev/null";
  int first = 1;
  if (argc > 2 && strcmp(argv[1], "-i") == 0) {
    input = argv[2];
    first = 3;
  }
  if (first >= argc) {
    fprintf(stderr, "usage: child_cost [-i INPUT] COMMAND [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    int in = open(input, O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execv(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 1;
  long long micros = (long long)usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec +
                     (long long)usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec;
  int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%lld %ld %d\n", micros, usage.ru_maxrss, exit_status);
  return 0;
}
