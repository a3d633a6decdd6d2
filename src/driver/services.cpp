/*
 * Keeps the parts that do nothing as function-local statics, built on first use, so the references
 * a Services holds by default outlive the run.
 */
#include "driver/services.h"

#include "runtime/os/stamp_trace.h"
#include "runtime/output_sink.h"
#include "runtime/service_status.h"

namespace bbstime {

namespace {

class NoOutput : public OutputSink {
 public:
  void write(std::string_view) override {}
};

}  // namespace

ServiceStatus& nobodyToTell() {
  static NoServiceStatus nobody;
  return nobody;
}

OutputSink& noOutput() {
  static NoOutput nowhere;
  return nowhere;
}

StampTrace& noStampTrace() {
  static StampTrace none;
  return none;
}

}  // namespace bbstime
