/// PreparedPath: a file's path made ready for the file service once, for a file that is
/// opened again and again (each stamped copy at every update). It holds only what the
/// text decides: the DOS preparation, whether a file can have the name, the device it
/// names, and its exact form below the drive's root. The drive's root, the case-blind
/// lookup and the open are still done at each open, so each sees the system as it is.
#pragma once

#include <optional>
#include <string>

#include "runtime/byte_string.h"
#include "runtime/files/dos_path.h"

namespace bbstime {

class PreparedPath {
 public:
  /// May throw std::bad_alloc; never raises.
  explicit PreparedPath(const ByteString& path)
      : given_(path),
        prepared_(prepareDosPath(path)),
        nameAllowed_(!prepared_.empty() &&
                     prepared_.find_first_of(ByteString("*?\0", 3)) == ByteString::npos),
        device_(devicePrefixOf(prepared_)),
        exact_(exactPathText(prepared_)) {
    if (exact_.drive == 0) exactNative_ = exact_.belowRoot.full();
  }

  /// As the caller named it, for the log line of a failure.
  const ByteString& given() const { return given_; }
  /// Upper-cased as the system is to be given it.
  const ByteString& prepared() const { return prepared_; }
  /// False when no file can have the name: it is empty, holds a wildcard, or a byte 0
  /// that would end it early on the way to the system.
  bool nameAllowed() const { return nameAllowed_; }
  /// The device prefix ("NULL:" ...) it begins with, if any.
  const std::optional<ByteString>& device() const { return device_; }
  const ExactPathText& exact() const { return exact_; }
  /// The exact form as the system takes it; empty when a drive is named, whose root is
  /// asked at each open.
  const std::string& exactNative() const { return exactNative_; }

 private:
  ByteString given_;
  ByteString prepared_;
  bool nameAllowed_ = false;
  std::optional<ByteString> device_;
  ExactPathText exact_;
  std::string exactNative_;
};

}  // namespace bbstime
