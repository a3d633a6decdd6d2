/// CopyWrites: a stamped copy written whole, or not begun. A write known to fail is
/// refused before its first byte: one past the file-size limit, one whose blocks cannot
/// be allocated and, where the file system copies on write, one with less free space
/// than the copy's length raise 61 with nothing written; there the copy's own bytes are
/// written over it first, so a disk found full part way leaves it as it was. What the
/// writes learn of a copy (its prepared path, its reserved blocks) is kept for the next
/// update.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "runtime/byte_string.h"
#include "runtime/errors.h"
#include "runtime/files/file_service.h"
#include "runtime/files/file_system.h"
#include "runtime/files/prepared_path.h"

namespace bbstime {

/// A stamped copy, and what the writes over it have learnt, from one update to the next.
struct StampedCopy {
  /// May throw std::bad_alloc.
  explicit StampedCopy(const ByteString& copyPath) : path(copyPath) {}
  PreparedPath path;
  /// The copy whose blocks were last allocated (or could not be), and whether its file
  /// system copies on write, so that each rewrite needs free space.
  FileIdentity reserved;
  bool copiesOnWrite = false;
};

/// What the stampings of one set learn of its copies, in the set's order: made when the
/// set is adopted, replaced with it.
using StampedCopies = std::vector<StampedCopy>;

/// The open of a name from the board that is written or created (a stamped copy,
/// LOGIN.SCR): Binary, as openFile; but when running as root, a name that is a symbolic
/// link is never followed and raises 75, and a missing one is created only where
/// nothing is (the folders above it are followed as always).
void openBoardFile(FileService& files, const PreparedPath& path, FileNumber number,
                   SourceLocation where = SourceLocation::current());

/// Shown the path and status of a copy that is another file than the one reserved last;
/// it may raise, and then nothing is written.
using VetNewCopy = std::function<void(const ByteString& path, const FileStatus& status)>;

/// The writes of one update, each through the file table under `number`. The file-size
/// limit is asked once, when it is made.
class CopyWrites {
 public:
  CopyWrites(FileService& files, FileNumber number, VetNewCopy vetNewCopy);

  /// Opens the copy (openBoardFile), writes `content` over it from byte 0 and closes it.
  /// Its blocks are reserved at its first write, and again whenever it is another file
  /// than the one reserved last or holds fewer blocks than its length.
  void write(StampedCopy& copy, const ByteString& content);

  /// All of `data` written over the open file `number` from byte 0 by positioned
  /// writes (a short one continued where it stopped, EINTR retried); the position is
  /// left where it was and bytes past the data keep their values. A file with no
  /// positions (a pipe, a terminal) takes a plain write instead. Empty data cuts the
  /// file at byte 0. 61 once the disk takes no more; 75 for a file opened read-only.
  static void writeFromStart(FileService& files, FileNumber number, const ByteString& data,
                             SourceLocation where = SourceLocation::current());

 private:
  /// writeFromStart over a file found already.
  static void writeOver(FileService& files, OpenFile& file, const ByteString& data,
                        SourceLocation where);
  /// Once the blocks are allocated, overwriting them cannot find the disk full.
  void reserve(StampedCopy& copy, const OpenFile& file, const FileIdentity& identity,
               const FileStatus& status, std::int64_t length);

  FileService& files_;
  FileNumber number_;
  VetNewCopy vetNewCopy_;
  std::optional<std::int64_t> sizeLimit_;
  /// A file system met in this update on which no file shares blocks: its other copies
  /// need not ask its free space.
  std::optional<std::uint64_t> inPlaceDevice_;
};

}  // namespace bbstime
