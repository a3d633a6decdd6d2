/// A ServiceStatus that keeps, in order, the messages a service manager would get.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "runtime/service_status.h"

namespace bbstime::testing {

// Appends one text per notification to `messages`, so a test can compare the whole sequence.
// alive() adds its entry only while `watchdog` holds a value, the same value watchdogInterval()
// reports; it starts empty, so a test must set it to see keepalives.
class RecordingServiceStatus : public ServiceStatus {
 public:
  void ready() override { messages.emplace_back("READY=1"); }
  void status(const ByteString& line) override { messages.push_back("STATUS=" + singleLine(line)); }
  void reloading() override { messages.emplace_back("RELOADING=1"); }
  void stopping() override { messages.emplace_back("STOPPING=1"); }
  void alive() override {
    if (watchdog) messages.emplace_back("WATCHDOG=1");
  }
  std::optional<std::chrono::nanoseconds> watchdogInterval() const override { return watchdog; }

  std::optional<std::chrono::nanoseconds> watchdog;
  std::vector<std::string> messages;
};

}  // namespace bbstime::testing
