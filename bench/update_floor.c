/* The floor of a piped update: the file calls deadkeys makes to rewrite a layout, and nothing
 * else. It reads the layout and the configuration whole, writes the layout's bytes back through
 * a staging file beside it (created new, written, flushed), renames that over the layout and
 * flushes the folder. What the update costs above this is the program's own: its start, its
 * screens and replies, its checks.
 *
 *   update_floor FOLDER   (the folder holding KBDSP.KBD and KBDSP.TXT)
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char layout[32768];
static char config[65536];

static int fail(const char* what) {
  perror(what);
  return 1;
}

/* The whole file, in one read for files of this size. */
static ssize_t read_file(int folder, const char* name, char* bytes, size_t size) {
  int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t got = read(fd, bytes, size);
  close(fd);
  return got;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: update_floor FOLDER\n");
    return 2;
  }
  int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return fail(argv[1]);
  ssize_t length = read_file(folder, "KBDSP.KBD", layout, sizeof layout);
  if (length < 0) return fail("KBDSP.KBD");
  if (read_file(folder, "KBDSP.TXT", config, sizeof config) < 0) return fail("KBDSP.TXT");

  int staging = openat(folder, "KBDSP.KBD.new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (staging < 0) return fail("KBDSP.KBD.new");
  if (write(staging, layout, (size_t)length) != length) return fail("write");
  if (fsync(staging) != 0) return fail("fsync");
  if (close(staging) != 0) return fail("close");
  if (renameat(folder, "KBDSP.KBD.new", folder, "KBDSP.KBD") != 0) return fail("rename");
  if (fsync(folder) != 0) return fail("fsync of the folder");
  close(folder);
  return 0;
}
