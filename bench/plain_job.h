/// The job at its floor in plain C, shared by bench/reference.c and bench_stamp: read
/// TIME.INI, open, read into place and close each template, stat each copy and compare
/// lengths, then per update put the time into each template's slots and open, pwrite and
/// close each copy. Relative paths as TIME.INI gives them, no DOS paths, no file service.
/// Every failure returns -1 after a line on standard error; the benchmarks stop on it.
#ifndef BBSTIME_BENCH_PLAIN_JOB_H
#define BBSTIME_BENCH_PLAIN_JOB_H

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define PLAIN_MAX_BYTES 32000
#define PLAIN_MAX_TEMPLATES 100
#define PLAIN_NAME_BYTES 128
#define PLAIN_PLACEHOLDER "00:00 XX"
#define PLAIN_TIME_BYTES 8

struct plain_template {
  char name[PLAIN_NAME_BYTES];
  char copy[2 * PLAIN_NAME_BYTES];
  char* bytes;
  ssize_t length;
  int first_slot;
  int slot_count;
};

struct plain_board {
  char prefix[PLAIN_NAME_BYTES];
  int count;
  struct plain_template templates[PLAIN_MAX_TEMPLATES];
  char* buffer; /* count * PLAIN_MAX_BYTES, every template's bytes in place */
  int* slots;   /* offsets of the placeholders, each template's in a run */
  int slot_count;
  int slot_capacity;
};

static inline int plain_fail(const char* what, const char* path) {
  fprintf(stderr, "plain job: %s %s\n", what, path);
  return -1;
}

/* The items of TIME.INI, split at CR, LF and commas, empty ones skipped: label, output
   prefix, label, format, label, interval, label, then the names up to [END]. */
static inline int plain_read_settings(struct plain_board* board) {
  static char text[16384];
  const int fd = open("TIME.INI", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return plain_fail("cannot open", "TIME.INI");
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length < 0) return plain_fail("cannot read", "TIME.INI");
  text[length] = '\0';
  int item = 0;
  board->count = 0;
  for (char* at = text; *at != '\0';) {
    const size_t size = strcspn(at, "\r\n,");
    if (size > 0 && size < PLAIN_NAME_BYTES) {
      char* target = NULL;
      if (item == 1) {
        target = board->prefix;
      } else if (item >= 7) {
        if (size == 5 && memcmp(at, "[END]", 5) == 0) break;
        if (board->count == PLAIN_MAX_TEMPLATES) break;
        target = board->templates[board->count++].name;
      }
      if (target != NULL) {
        memcpy(target, at, size);
        target[size] = '\0';
      }
      ++item;
    }
    at += size;
    if (*at != '\0') ++at;
  }
  return 0;
}

static inline int plain_find_slots(struct plain_board* board, struct plain_template* item) {
  const size_t length = PLAIN_TIME_BYTES;
  item->first_slot = board->slot_count;
  item->slot_count = 0;
  const char* end = item->bytes + item->length;
  for (const char* at = item->bytes; at + length <= end; ++at) {
    at = (const char*)memchr(at, PLAIN_PLACEHOLDER[0], (size_t)(end - at));
    if (at == NULL || at + length > end) break;
    if (memcmp(at, PLAIN_PLACEHOLDER, length) != 0) continue;
    if (board->slot_count == board->slot_capacity) {
      board->slot_capacity = board->slot_capacity == 0 ? 1024 : 2 * board->slot_capacity;
      board->slots = (int*)realloc(board->slots, sizeof(int) * (size_t)board->slot_capacity);
      if (board->slots == NULL) return plain_fail("out of memory for", item->name);
    }
    board->slots[board->slot_count++] = (int)(at - item->bytes);
    ++item->slot_count;
    at += length - 1;
  }
  return 0;
}

/* Each template read straight into its place, its copy's length compared with its own. */
static inline int plain_load_templates(struct plain_board* board) {
  board->buffer = (char*)malloc((size_t)board->count * PLAIN_MAX_BYTES + 1);
  if (board->buffer == NULL) return plain_fail("out of memory for", "the templates");
  for (int i = 0; i < board->count; ++i) {
    struct plain_template* item = &board->templates[i];
    item->bytes = board->buffer + (size_t)i * PLAIN_MAX_BYTES;
    const int fd = open(item->name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return plain_fail("cannot open", item->name);
    item->length = read(fd, item->bytes, PLAIN_MAX_BYTES);
    close(fd);
    if (item->length < 0) return plain_fail("cannot read", item->name);
    if (plain_find_slots(board, item) != 0) return -1;
    snprintf(item->copy, sizeof item->copy, "%s%s", board->prefix, item->name);
  }
  return 0;
}

static inline int plain_check_lengths(const struct plain_board* board) {
  for (int i = 0; i < board->count; ++i) {
    const struct plain_template* item = &board->templates[i];
    struct stat status;
    if (stat(item->copy, &status) != 0) return plain_fail("cannot stat", item->copy);
    if (status.st_size != item->length) return plain_fail("lengths differ:", item->copy);
  }
  return 0;
}

/* The whole start-up: settings, templates, lengths, and LOGIN.SCR opened and read. */
static inline int plain_start_up(struct plain_board* board) {
  memset(board, 0, sizeof *board);
  if (plain_read_settings(board) != 0 || plain_load_templates(board) != 0 ||
      plain_check_lengths(board) != 0) {
    return -1;
  }
  static char login[PLAIN_MAX_BYTES];
  const int fd = open("LOGIN.SCR", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return plain_fail("cannot open", "LOGIN.SCR");
  const ssize_t read_bytes = read(fd, login, sizeof login);
  close(fd);
  return read_bytes < 0 ? plain_fail("cannot read", "LOGIN.SCR") : 0;
}

/* One update: the time (8 bytes) into every slot, each copy written whole from byte 0. */
static inline int plain_stamp_all(struct plain_board* board, const char* time_text) {
  char time[PLAIN_TIME_BYTES];
  memcpy(time, time_text, sizeof time);
  for (int i = 0; i < board->count; ++i) {
    struct plain_template* item = &board->templates[i];
    char* bytes = item->bytes;
    const int* slots = board->slots + item->first_slot;
    for (int s = 0, count = item->slot_count; s < count; ++s) {
      memcpy(bytes + slots[s], time, sizeof time);
    }
    const int fd = open(item->copy, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return plain_fail("cannot open", item->copy);
    const ssize_t written = pwrite(fd, bytes, (size_t)item->length, 0);
    close(fd);
    if (written != item->length) return plain_fail("cannot write", item->copy);
  }
  return 0;
}

static inline void plain_free(struct plain_board* board) {
  free(board->buffer);
  free(board->slots);
  board->buffer = NULL;
  board->slots = NULL;
}

#endif
