/* The floor of a piped update: the file calls deadkeys makes to rewrite a layout, and nothing
 * else. It reads the layout and the configuration whole, writes the layout's bytes back through
 * a staging file beside it (created new, written, flushed), renames that over the layout and
 * flushes the folder. Given a STORE folder, it first keeps the old bytes there as the update's
 * history does: the index read, the old bytes and the index each written through a staging file,
 * flushed and renamed, and the store flushed. What the update costs above this is the program's
 * own: its start, its screens and replies, its checks.
 *
 *   update_floor FOLDER [STORE]   (FOLDER holds KBDSP.KBD and KBDSP.TXT; STORE exists)
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char layout[32768];
static char config[65536];
static char index_bytes[65536];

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

/* Writes the bytes as NAME in the folder through a staging file: created new, written,
 * flushed, renamed over NAME. */
static int replace_file(int folder, const char* name, const char* bytes, size_t length) {
  char staging_name[64];
  snprintf(staging_name, sizeof staging_name, "%s.new", name);
  int staging = openat(folder, staging_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (staging < 0) return fail(staging_name);
  if (write(staging, bytes, length) != (ssize_t)length) return fail("write");
  if (fsync(staging) != 0) return fail("fsync");
  if (close(staging) != 0) return fail("close");
  if (renameat(folder, staging_name, folder, name) != 0) return fail("rename");
  return 0;
}

/* The history's part: the index read, the old bytes kept, the index with one more line. */
static int keep_old_bytes(const char* store_path, const char* layout_bytes, size_t length) {
  int store = open(store_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (store < 0) return fail(store_path);
  ssize_t index_length = read_file(store, "layout.history", index_bytes, sizeof index_bytes - 80);
  if (index_length < 0) index_length = 0;
  int line = snprintf(index_bytes + index_length, 80, "entry %zu\n", length);
  if (replace_file(store, "layout.old", layout_bytes, length) != 0) return 1;
  if (fsync(store) != 0) return fail("fsync of the store");
  if (replace_file(store, "layout.history", index_bytes, (size_t)(index_length + line)) != 0) {
    return 1;
  }
  if (fsync(store) != 0) return fail("fsync of the store");
  close(store);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: update_floor FOLDER [STORE]\n");
    return 2;
  }
  int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return fail(argv[1]);
  ssize_t length = read_file(folder, "KBDSP.KBD", layout, sizeof layout);
  if (length < 0) return fail("KBDSP.KBD");
  if (read_file(folder, "KBDSP.TXT", config, sizeof config) < 0) return fail("KBDSP.TXT");
  if (argc == 3 && keep_old_bytes(argv[2], layout, (size_t)length) != 0) return 1;
  if (replace_file(folder, "KBDSP.KBD", layout, (size_t)length) != 0) return 1;
  if (fsync(folder) != 0) return fail("fsync of the folder");
  close(folder);
  return 0;
}
