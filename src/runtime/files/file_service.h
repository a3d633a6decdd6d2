/// FileService: the file table, the program's only way to its files. Callers name each
/// open file by a FileNumber, open it in Binary or Input mode, use it and close it
/// within one operation. Every failure raises its ErrorCode; nothing is returned as a
/// code. All system calls go through one FileSystem (file_system.h), so tests can make
/// any call fail with a chosen errno; names are found by its NameLookup, and stamped
/// copies are written by CopyWrites (copy_writes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "runtime/byte_string.h"
#include "runtime/errors.h"
#include "runtime/files/file_system.h"

namespace bbstime {

class NameLookup;
class PreparedPath;
class ProcessFacts;
struct OpenFile;

using FileNumber = std::int16_t;

enum class FileMode { Binary, Input };

class FileService {
 public:
  /// Drive letters lead where `process` says; both must outlive the service.
  FileService(FileSystem& fileSystem, const ProcessFacts& process);
  ~FileService();
  FileService(const FileService&) = delete;
  FileService& operator=(const FileService&) = delete;

  /// Binary: ReadWrite, else WriteOnly, else ReadOnly; a missing file is created empty
  /// under its upper-case name, nothing is truncated. Input: ReadOnly, the file must
  /// exist; recordLength (1 to 32767) is its read buffer. Of the device prefixes only
  /// "NULL:" exists, for Input, and reads as empty; the others raise 68 in Input mode.
  void openFile(const ByteString& path, FileMode mode, FileNumber number, int recordLength,
                SourceLocation where = SourceLocation::current());
  /// The same, for a path prepared once and opened many times. FinalLink::refuse: a
  /// path whose own name is a symbolic link is never followed and raises 75 (the
  /// folders above it are followed as always).
  void openFile(const PreparedPath& path, FileMode mode, FileNumber number, int recordLength,
                FinalLink link = FinalLink::follow,
                SourceLocation where = SourceLocation::current());
  /// At most `count` bytes from the current position; fewer (or none) at the end.
  ByteString readBytes(FileNumber number, int count,
                       SourceLocation where = SourceLocation::current());
  /// The same read, its bytes dropped: how many there were. For a file that must only
  /// be readable.
  std::size_t skipBytes(FileNumber number, int count,
                        SourceLocation where = SourceLocation::current());
  /// The length in bytes; the position is left where it was.
  std::int64_t fileLength(FileNumber number, SourceLocation where = SourceLocation::current());
  /// What the system says of the open file (fstat): its kind, length, identity and blocks.
  FileStatus fileStatus(FileNumber number, SourceLocation where = SourceLocation::current());
  /// The next unread byte of an Input file, or nullopt when no byte is left.
  std::optional<std::uint8_t> peekByte(FileNumber number,
                                       SourceLocation where = SourceLocation::current());
  /// Moves past the byte peekByte shows.
  void takeByte(FileNumber number, SourceLocation where = SourceLocation::current());
  /// Does nothing when the number is not open.
  void closeFile(FileNumber number, SourceLocation where = SourceLocation::current());
  /// Most recently opened first; the first failure stops the walk and raises.
  void closeAllFiles(SourceLocation where = SourceLocation::current());
  /// The path an open file was opened under, as the caller gave it; empty when not open.
  ByteString pathOf(FileNumber number) const;

  /// Where names lead: the lookup every open by a name goes through.
  NameLookup& names() { return *names_; }
  /// What the service works on, for a layer over it (a dry run of the same start).
  FileSystem& fileSystem() const { return fileSystem_; }
  const ProcessFacts& process() const { return process_; }

 private:
  friend class CopyWrites;
  struct Table;
  /// The open file of that number in Binary mode; raises 52 or 54 otherwise.
  OpenFile& binaryFile(FileNumber number, SourceLocation where);
  /// fileStatus of a file found already.
  FileStatus statusOf(OpenFile& file, SourceLocation where);
  /// binaryFile, and a count a read may ask (0 to the longest text), else raises.
  OpenFile& fileToRead(FileNumber number, int count, SourceLocation where);
  /// The open file of that number in Input mode, its buffer refilled when it is used up
  /// and the file has more; raises 52 or 54 otherwise.
  OpenFile& inputFileWithByte(FileNumber number, SourceLocation where);
  /// Opens a file by its name (no device): the exact path first, else the one found
  /// without regard to case; Binary climbs from read-write down, creating a missing file.
  void openNamedFile(OpenFile& entry, const PreparedPath& path, SourceLocation where);
  /// Where the path leads exactly as prepared, its drive mapped; raises 68 for a drive
  /// that is not. Valid until the next call.
  const std::string& exactTarget(const PreparedPath& path, SourceLocation where);

  FileSystem& fileSystem_;
  const ProcessFacts& process_;
  std::unique_ptr<NameLookup> names_;
  std::unique_ptr<Table> table_;
  std::string driveTarget_;  // exactTarget's answer for a path that names a drive
};

}  // namespace bbstime
