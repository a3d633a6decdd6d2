/* The floor that bench_start_up measures the program against: the same job in plain C,
   in the current directory, with nothing the job does not need.

   usage: bench_reference [--same-calls] [--once]
     (none)        the start-up only: TIME.INI, every template read, every copy's length
                   compared, LOGIN.SCR opened and read; then the end
     --once        the same start-up, every copy stamped once with the local time, the end
     --same-calls  the same job making the program's system calls (bench/plain_job.h):
                   its fixed calls at the start, its clock mode's console too without
                   --once, and with --once its reading of the zone

   When BBSTIME_STAMP_TRACE names a file, it is opened at the start and the end of the
   start-up appends one line of two CLOCK_REALTIME nanosecond counts, as the program's
   own trace does. Exit status 0, or 1 after a line on standard error. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "plain_job.h"

static void mark_start_up_end(int trace) {
  if (trace < 0) return;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const long long nanos = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
  char line[48];
  const int length = snprintf(line, sizeof line, "%lld %lld\n", nanos, nanos);
  if (write(trace, line, (size_t)length) != length) fprintf(stderr, "trace not written\n");
}

/* Kept out of line so that a profile can tell the updates from the start-up. */
__attribute__((noinline)) static int stamp_copies(struct plain_board* board, const char* text) {
  return plain_stamp_all(board, text);
}

static int stamp_once(struct plain_board* board) {
  if (board->same_calls) plain_read_zone_like_program();
  const time_t now = time(NULL);
  struct tm local;
  localtime_r(&now, &local);
  char text[PLAIN_TIME_BYTES + 1];
  snprintf(text, sizeof text, "%02d:%02d   ", local.tm_hour, local.tm_min);
  return stamp_copies(board, text);
}

/* The end, out of line too: what follows it is the C run-time's exit. */
__attribute__((noinline)) static int finish(struct plain_board* board) {
  plain_free(board);
  if (board->same_calls) plain_end_like_program();
  return 0;
}

static struct plain_board board;

int main(int argc, char** argv) {
  int once = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--once") == 0) {
      once = 1;
    } else if (strcmp(argv[i], "--same-calls") == 0) {
      board.same_calls = 1;
    } else {
      fprintf(stderr, "usage: bench_reference [--same-calls] [--once]\n");
      return 2;
    }
  }
  if (board.same_calls && plain_start_like_program(&board, !once) != 0) return 1;
  const char* trace_path = getenv("BBSTIME_STAMP_TRACE");
  const int trace = trace_path != NULL && *trace_path != '\0'
                        ? open(trace_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)
                        : -1;
  if (plain_start_up(&board) != 0) return 1;
  mark_start_up_end(trace);
  if (once && stamp_once(&board) != 0) return 1;
  return finish(&board);
}
