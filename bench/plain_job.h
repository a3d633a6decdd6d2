/// The job at its floor in plain C, shared by bench/reference.c and bench_stamp: read
/// TIME.INI, open, read into place and close each template, stat each copy and compare
/// lengths, then per update put the time into each template's slots and open, pwrite and
/// close each copy. Relative paths as TIME.INI gives them, no DOS paths, no file service.
/// Every failure returns -1 after a line on standard error; the benchmarks stop on it.
/// With `same_calls` set the same job makes the program's system calls, in its order,
/// with its flags and sizes, and none of its own work: each file opened read-write and
/// asked its status, TIME.INI read in steps, a copy's first write reserving its blocks;
/// plain_start_like_program and plain_read_zone_like_program add the fixed calls.
#ifndef BBSTIME_BENCH_PLAIN_JOB_H
#define BBSTIME_BENCH_PLAIN_JOB_H

#ifndef _GNU_SOURCE
#error "plain_job.h wants _GNU_SOURCE (statx, fallocate, pipe2) before any system header"
#endif

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#define PLAIN_MAX_BYTES 32000
#define PLAIN_MAX_TEMPLATES 100
#define PLAIN_NAME_BYTES 128
#define PLAIN_PLACEHOLDER "00:00 XX"
#define PLAIN_TIME_BYTES 8

/* What the program adds to every open, asks of every file it opened, and reads of
   TIME.INI at a time. */
#define PLAIN_PROGRAM_OPEN (O_NOCTTY | O_NONBLOCK | O_CLOEXEC)
#define PLAIN_STATUS_ASKED (STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BLOCKS)
#define PLAIN_SETTINGS_STEP 128

struct plain_template {
  char name[PLAIN_NAME_BYTES];
  char copy[2 * PLAIN_NAME_BYTES];
  char* bytes;
  ssize_t length;
  int first_slot;
  int slot_count;
};

/* Set same_calls and, with it, as_root before plain_start_up, which clears the rest. */
struct plain_board {
  int same_calls; /* make the program's system calls, not only the job's */
  int as_root;    /* same calls: copies opened with O_NOFOLLOW, as the program does as root */
  int reserved;   /* same calls: the first update has reserved every copy's blocks */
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

/* The program's open of a file it reads or writes, and the status it asks of it (no time
   stamps); -1 with the file closed when either fails. */
static inline int plain_open_asking_status(const char* path, int flags, struct statx* status) {
  const int fd = open(path, flags | PLAIN_PROGRAM_OPEN);
  if (fd >= 0 && statx(fd, "", AT_EMPTY_PATH, PLAIN_STATUS_ASKED, status) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/* The items of TIME.INI, split at CR, LF and commas, empty ones skipped: label, output
   prefix, label, format, label, interval, label, then the names up to [END]. */
static inline void plain_parse_settings(struct plain_board* board, const char* text) {
  int item = 0;
  board->count = 0;
  for (const char* at = text; *at != '\0';) {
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
}

/* The board folder listed and `name` stat-ed: the one stat by which the program learns
   that the listing's file kinds can be trusted. */
static inline int plain_list_folder(const char* name) {
  DIR* folder = opendir(".");
  if (folder == NULL) return -1;
  while (readdir(folder) != NULL) {
  }
  closedir(folder);
  struct stat status;
  return stat(name, &status);
}

/* The program's reading: steps of 128 bytes up to a short one, the folder listed as soon
   as the first name is whole. */
static inline ssize_t plain_read_settings_in_steps(struct plain_board* board, char* text,
                                                   size_t room) {
  struct statx status;
  const int fd = plain_open_asking_status("TIME.INI", O_RDONLY, &status);
  if (fd < 0) return -1;
  size_t length = 0;
  int listed = 0;
  ssize_t got = PLAIN_SETTINGS_STEP;
  while (got == PLAIN_SETTINGS_STEP && room - length >= PLAIN_SETTINGS_STEP) {
    got = read(fd, text + length, PLAIN_SETTINGS_STEP);
    if (got < 0) break;
    length += (size_t)got;
    text[length] = '\0';
    if (listed) continue;
    plain_parse_settings(board, text);
    if (board->count > 1 || (board->count == 1 && got < PLAIN_SETTINGS_STEP)) {
      listed = 1;
      if (plain_list_folder(board->templates[0].name) != 0) got = -1;
    }
  }
  close(fd);
  return got < 0 ? -1 : (ssize_t)length;
}

static inline int plain_read_settings(struct plain_board* board) {
  static char text[16384];
  ssize_t length = -1;
  if (board->same_calls) {
    length = plain_read_settings_in_steps(board, text, sizeof text - 1);
  } else {
    const int fd = open("TIME.INI", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return plain_fail("cannot open", "TIME.INI");
    length = read(fd, text, sizeof text - 1);
    close(fd);
  }
  if (length < 0) return plain_fail("cannot read", "TIME.INI");
  text[length] = '\0';
  plain_parse_settings(board, text);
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
    struct statx status;
    const int fd = board->same_calls ? plain_open_asking_status(item->name, O_RDWR, &status)
                                     : open(item->name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return plain_fail("cannot open", item->name);
    item->length = read(fd, item->bytes, PLAIN_MAX_BYTES);
    close(fd);
    if (item->length < 0) return plain_fail("cannot read", item->name);
    if (plain_find_slots(board, item) != 0) return -1;
    /* Both fit: each is shorter than PLAIN_NAME_BYTES. Not snprintf, whose source and
       destination gcc -O0 cannot tell apart inside one board (-Wrestrict). */
    const size_t prefix_length = strlen(board->prefix);
    memcpy(item->copy, board->prefix, prefix_length);
    memcpy(item->copy + prefix_length, item->name, strlen(item->name) + 1);
  }
  return 0;
}

/* How the program opens a copy: read-write, and as root not through a final link. */
static inline int plain_open_copy(const struct plain_board* board, const char* copy,
                                  struct statx* status) {
  return plain_open_asking_status(copy, O_RDWR | (board->as_root ? O_NOFOLLOW : 0), status);
}

static inline int plain_check_lengths(const struct plain_board* board) {
  for (int i = 0; i < board->count; ++i) {
    const struct plain_template* item = &board->templates[i];
    off_t length = -1;
    if (board->same_calls) {
      /* Opened rather than stat-ed by name, as the program catches a link to a template. */
      struct statx status;
      const int fd = plain_open_copy(board, item->copy, &status);
      if (fd >= 0) {
        length = (off_t)status.stx_size;
        close(fd);
      }
    } else {
      struct stat status;
      if (stat(item->copy, &status) == 0) length = status.st_size;
    }
    if (length < 0) return plain_fail("cannot stat", item->copy);
    if (length != item->length) return plain_fail("lengths differ:", item->copy);
  }
  return 0;
}

/* The whole start-up: settings, templates, lengths, and LOGIN.SCR opened and read. */
static inline int plain_start_up(struct plain_board* board) {
  const int same_calls = board->same_calls, as_root = board->as_root;
  memset(board, 0, sizeof *board);
  board->same_calls = same_calls;
  board->as_root = as_root;
  if (plain_read_settings(board) != 0 || plain_load_templates(board) != 0 ||
      plain_check_lengths(board) != 0) {
    return -1;
  }
  static char login[PLAIN_MAX_BYTES];
  /* The program asks no status of LOGIN.SCR, and makes it only where it is missing. */
  int fd = board->same_calls ? open("LOGIN.SCR", O_RDWR | PLAIN_PROGRAM_OPEN) : -1;
  if (fd < 0) fd = open("LOGIN.SCR", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return plain_fail("cannot open", "LOGIN.SCR");
  const ssize_t read_bytes = read(fd, login, sizeof login);
  close(fd);
  return read_bytes < 0 ? plain_fail("cannot read", "LOGIN.SCR") : 0;
}

/* One update: the time (8 bytes) into every slot, each copy written whole from byte 0.
   With the same calls: the file size limit asked once, each copy's status, and at its
   first write its blocks reserved over its length; the first copy's file system asked
   once, as the program asks one on which no file shares blocks (ext4, tmpfs) and all
   the copies are on one here. */
static inline int plain_stamp_all(struct plain_board* board, const char* time_text) {
  char time[PLAIN_TIME_BYTES];
  memcpy(time, time_text, sizeof time);
  struct rlimit limit;
  if (board->same_calls && getrlimit(RLIMIT_FSIZE, &limit) != 0) {
    return plain_fail("cannot ask", "the file size limit");
  }
  for (int i = 0; i < board->count; ++i) {
    struct plain_template* item = &board->templates[i];
    char* bytes = item->bytes;
    const int* slots = board->slots + item->first_slot;
    for (int s = 0, count = item->slot_count; s < count; ++s) {
      memcpy(bytes + slots[s], time, sizeof time);
    }
    struct statx status;
    const int fd = board->same_calls ? plain_open_copy(board, item->copy, &status)
                                     : open(item->copy, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return plain_fail("cannot open", item->copy);
    if (board->same_calls && !board->reserved) {
      struct statfs space;
      /* A file system that cannot reserve is written all the same. */
      (void)fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, (off_t)item->length);
      if (i == 0 && fstatfs(fd, &space) != 0) {
        close(fd);
        return plain_fail("cannot ask the file system of", item->copy);
      }
    }
    const ssize_t written = pwrite(fd, bytes, (size_t)item->length, 0);
    close(fd);
    if (written != item->length) return plain_fail("cannot write", item->copy);
  }
  if (board->same_calls) board->reserved = 1;
  return 0;
}

static volatile sig_atomic_t plain_signal_seen = 0;
static int plain_wake_up[2] = {-1, -1};
static int plain_board_lock = -1;

static inline void plain_on_signal(int signal) {
  plain_signal_seen = signal;
}

/* SA_RESETHAND has put the default back, so the signal ends the process as before. */
static inline void plain_on_crash(int signal) {
  raise(signal);
}

/* The console keeps what it replaces; the others asked first. */
static inline void plain_take_signal(int signal, void (*handler)(int), int flags, int keep_old) {
  struct sigaction action, old;
  memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigaction(signal, &action, keep_old ? &old : NULL);
}

/* The fixed calls of the program's start, up to its reading of TIME.INI: the standard
   streams checked, whether there is a controlling terminal, seven signals asked and
   taken (one left as ignored from the start stays so), the self-pipe, the board folder
   locked, standard error asked, the memory it needs mapped and let go, TZ taken when
   set, the effective user. In the clock mode the console's too: the locale, whether output and
   input are terminals, the alarm's timer, the window, continue and crash signals. Left out: the
   dynamic loader's and the C++ run-time's, the heap's brk, the C library's futex, moving a
   descriptor off 0-2 (none is closed here), raw mode on a terminal (a reference leaves a terminal
   as it is; the benchmarks give a pipe). */
static inline int plain_start_like_program(struct plain_board* board, int clock_mode) {
  for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_GETFD);
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) close(tty);
  const int signals[] = {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGUSR1, SIGPIPE, SIGXFSZ};
  for (int i = 0; i < 7; ++i) {
    struct sigaction before;
    sigaction(signals[i], NULL, &before);
    if (before.sa_handler != SIG_IGN) {
      plain_take_signal(signals[i], i < 5 ? plain_on_signal : SIG_IGN, 0, 0);
    }
  }
  if (pipe2(plain_wake_up, O_NONBLOCK | O_CLOEXEC) != 0) return plain_fail("cannot make", "a pipe");
  plain_board_lock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (plain_board_lock < 0 || flock(plain_board_lock, LOCK_EX | LOCK_NB) != 0) {
    return plain_fail("cannot lock", ".");
  }
  struct stat error_stream;
  if (fstat(STDERR_FILENO, &error_stream) == 0 && clock_mode) isatty(STDERR_FILENO);
  const size_t needed = (size_t)8 << 20;
  void* block = mmap(NULL, needed, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return plain_fail("cannot map", "the memory needed");
  munmap(block, needed);
  if (getenv("TZ") != NULL) tzset();
  board->as_root = geteuid() == 0;
  if (!clock_mode) return 0;
  setlocale(LC_CTYPE, "");
  isatty(STDOUT_FILENO);
  if (timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK) < 0) {
    return plain_fail("cannot make", "a timer");
  }
  isatty(STDIN_FILENO);
  plain_take_signal(SIGWINCH, plain_on_signal, SA_RESTART, 1);
  plain_take_signal(SIGCONT, plain_on_signal, SA_RESTART, 1);
  const int crashes[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  for (int i = 0; i < 5; ++i) {
    plain_take_signal(crashes[i], plain_on_crash, SA_RESETHAND | SA_NODEFER, 1);
  }
  return 0;
}

/* What the program lets go of at the end of a --once, before its exit. */
static inline void plain_end_like_program(void) {
  if (plain_board_lock >= 0) close(plain_board_lock);
}

/* The program's reading of the clock's zone, without TZ: /etc/localtime stat-ed, then
   loaded whatever the C library has seen (a zone from no file in between). */
static inline void plain_read_zone_like_program(void) {
  struct stat zone;
  if (getenv("TZ") != NULL) return;
  stat("/etc/localtime", &zone);
  setenv("TZ", "UTC0", 1);
  tzset();
  unsetenv("TZ");
  tzset();
}

static inline void plain_free(struct plain_board* board) {
  free(board->buffer);
  free(board->slots);
  board->buffer = NULL;
  board->slots = NULL;
}

#endif
