/// OutputSink: where a stream of bytes goes (a terminal, a pipe, the log). Writers never
/// learn what stands behind it; a sink that is a terminal can also tell its size.
#pragma once

#include <string_view>

namespace bbstime {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual void write(std::string_view bytes) = 0;
  /// The visible size of the output, when it is a terminal that can tell.
  virtual bool windowSize(int& rows, int& columns) {
    (void)rows;
    (void)columns;
    return false;
  }
  /// Whether some of what was written was lost, for a writer whose output is the job.
  virtual bool failed() const { return false; }
};

}  // namespace bbstime
