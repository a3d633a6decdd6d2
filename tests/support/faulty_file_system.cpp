/*
 * Each override first books the call in injected(), then either answers with the planned errno
 * without touching the inner file system or forwards the call. Plans sit in maps keyed by call
 * number, so they can be laid before or during a run, but a number already passed no longer fires.
 * Failed calls are counted too, so the numbering follows what the caller attempted, not what
 * succeeded. write and writeAt share one count, and with it the short-write plans.
 */
#include "support/faulty_file_system.h"

namespace bbstime::testing {

void FaultyFileSystem::failCall(SysCall call, int nth, int errnum, int times) {
  // Planning the same number twice keeps the later errno.
  for (int i = 0; i < times; ++i) faults_[{call, nth + i}] = errnum;
}

void FaultyFileSystem::failNext(SysCall call, int errnum, int times) {
  // Relative to the calls made so far: after 2 writes, failNext(SysCall::write, ENOSPC, 2) plans
  // writes 3 and 4.
  failCall(call, calls(call) + 1, errnum, times);
}

void FaultyFileSystem::shortWrite(int nth, std::size_t bytes) {
  shortWrites_[nth] = bytes;
}

void FaultyFileSystem::failAnyCall(int nth, int errnum, int times) {
  for (int i = 0; i < times; ++i) anyFaults_[nth + i] = errnum;
}

int FaultyFileSystem::injected(SysCall call) {
  // Raised before the lookup, so the first call is number 1 and calls() already includes the call
  // under way, which cutShort() relies on.
  const int number = ++counts_[static_cast<std::size_t>(call)];
  history_.push_back(call);
  // history_ already holds this call, so its size is the call's number among all kinds. Such a
  // plan wins over one for the single kind, which is then passed by, since that count has moved
  // on.
  if (const auto any = anyFaults_.find(static_cast<int>(history_.size()));
      any != anyFaults_.end()) {
    return any->second;
  }
  const auto fault = faults_.find({call, number});
  return fault == faults_.end() ? 0 : fault->second;
}

std::size_t FaultyFileSystem::cutShort(std::size_t count) const {
  // Needs injected(SysCall::write) to have run first. With a cut of 10, a write of 25 bytes passes
  // on 10 and one of 4 passes on all 4.
  const auto cut = shortWrites_.find(calls(SysCall::write));
  return cut != shortWrites_.end() && cut->second < count ? cut->second : count;
}

SysResult<int> FaultyFileSystem::open(const std::string& path, OpenAccess access, bool create,
                                      FinalLink link) {
  if (const int e = injected(SysCall::open)) return {-1, e};
  const auto opened = inner().open(path, access, create, link);
  // A refused open leaves the access of the earlier success in place.
  if (opened.ok()) lastAccess_ = access;
  return opened;
}

SysResult<std::size_t> FaultyFileSystem::read(int fd, char* buffer, std::size_t count) {
  if (const int e = injected(SysCall::read)) return {0, e};
  return inner().read(fd, buffer, count);
}

SysResult<std::size_t> FaultyFileSystem::write(int fd, const char* data, std::size_t count) {
  if (const int e = injected(SysCall::write)) return {0, e};
  return inner().write(fd, data, cutShort(count));
}

SysResult<std::size_t> FaultyFileSystem::writeAt(int fd, const char* data, std::size_t count,
                                                 std::int64_t offset) {
  if (const int e = injected(SysCall::write)) return {0, e};
  return inner().writeAt(fd, data, cutShort(count), offset);
}

int FaultyFileSystem::reserve(int fd, std::int64_t length) {
  if (const int e = injected(SysCall::reserve)) return e;
  return inner().reserve(fd, length);
}

SysResult<std::int64_t> FaultyFileSystem::seek(int fd, std::int64_t offset, SeekFrom from) {
  if (const int e = injected(SysCall::seek)) return {0, e};
  return inner().seek(fd, offset, from);
}

SysResult<FileStatus> FaultyFileSystem::fstat(int fd) {
  if (const int e = injected(SysCall::fstat)) return {{}, e};
  return inner().fstat(fd);
}

SysResult<FileSpace> FaultyFileSystem::space(int fd) {
  if (const int e = injected(SysCall::space)) return {{}, e};
  return inner().space(fd);
}

int FaultyFileSystem::truncate(int fd, std::int64_t length) {
  if (const int e = injected(SysCall::truncate)) return e;
  return inner().truncate(fd, length);
}

int FaultyFileSystem::close(int fd) {
  if (const int e = injected(SysCall::close)) {
    inner().close(fd);  // a failed close still releases the descriptor, as on Linux
    return e;
  }
  return inner().close(fd);
}

SysResult<std::vector<ListedEntry>> FaultyFileSystem::listDirectory(const std::string& path) {
  if (const int e = injected(SysCall::listDirectory)) return {{}, e};
  return inner().listDirectory(path);
}

SysResult<FileStatus> FaultyFileSystem::stat(const std::string& path) {
  if (const int e = injected(SysCall::stat)) return {{}, e};
  return inner().stat(path);
}

SysResult<FileStatus> FaultyFileSystem::linkStatus(const std::string& path) {
  if (const int e = injected(SysCall::linkStatus)) return {{}, e};
  return inner().linkStatus(path);
}

int FaultyFileSystem::writeRefusal(const std::string& path) {
  if (const int e = injected(SysCall::writeRefusal)) return e;
  return inner().writeRefusal(path);
}

int FaultyFileSystem::creationRefusal(const std::string& directory) {
  if (const int e = injected(SysCall::creationRefusal)) return e;
  return inner().creationRefusal(directory);
}

}  // namespace bbstime::testing
