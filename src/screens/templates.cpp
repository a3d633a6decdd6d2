/*
 * Loads the listed screens with the offsets of their placeholders, and compares the length of each
 * stamped copy with its template's. Loading records a file's whole length and identity beside its
 * content; the size check works from these records and does not open the templates again. The
 * identities also form a sorted index, used to turn away a copy that is really a template's file.
 * Files are opened one at a time under the same number, so each is closed before the next is
 * opened.
 */
#include "screens/templates.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "runtime/files/copy_writes.h"

namespace bbstime {

namespace {

std::vector<std::uint32_t> findSlots(const ByteString& content) {
  constexpr std::size_t length = placeholderWidth;
  std::vector<std::uint32_t> slots;
  // Each search resumes after the last placeholder found, so none overlap.
  const char* const begin = content.data();
  const char* const end = begin + content.size();
  for (const char* at = begin; end - at >= static_cast<std::ptrdiff_t>(length);) {
    // Searches only the starts where a whole placeholder still fits: with 10 bytes left and a
    // width of 8, that is 3 positions, so the memcmp below cannot read past the end.
    const auto* lead = static_cast<const char*>(
        std::memchr(at, placeholderBytes[0], static_cast<std::size_t>(end - at) - length + 1));
    if (lead == nullptr) break;
    if (std::memcmp(lead, placeholderBytes, length) != 0) {
      // Moves on by one byte only, since a placeholder may begin inside a false lead: in "000:00
      // XX" offset 0 fails and offset 1 matches.
      at = lead + 1;
      continue;
    }
    slots.push_back(static_cast<std::uint32_t>(lead - begin));
    at = lead + length;
  }
  return slots;
}

}  // namespace

Template::Template(ByteString name, ByteString content)
    : name(std::move(name)), content(std::move(content)), slots(findSlots(this->content)) {}

TemplateFiles::TemplateFiles(const TemplateSet& templates) {
  entries_.reserve(templates.size());
  for (const Template& item : templates) {
    if (item.file.known) entries_.push_back({item.file.device, item.file.inode, &item});
  }
  // Stable, so that when two templates share a file, the binary search in refuse lands on the one
  // listed first.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.device, a.inode) < std::tie(b.device, b.inode);
  });
}

void TemplateFiles::refuse(const ByteString& copyPath, const FileStatus& status) const {
  const FileIdentity copy = identityOf(status);
  // Without a known identity there is nothing to compare, so the copy passes.
  if (!copy.known) return;
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), copy, [](const Entry& entry, const FileIdentity& key) {
        return std::tie(entry.device, entry.inode) < std::tie(key.device, key.inode);
      });
  // The search yields the first entry not below the key, which may be another file: looking for
  // inode 7 among 5 and 9 on one device stops at 9.
  if (found == entries_.end() || found->device != copy.device || found->inode != copy.inode) {
    return;
  }
  raiseError(error::accessRefused,
             {copyPath, "is the same file as the template " + found->item->name +
                            ", whose placeholders a stamping would overwrite"});
}

ByteString stampedPath(const ByteString& outputPrefix, const Template& item) {
  return outputPrefix + item.name;
}

namespace {

/// A regular file's length is in its status; anything else is asked as fileLength asks.
std::int64_t lengthOf(FileService& files, FileNumber number, const FileStatus& status) {
  if (status.kind == FileStatus::Kind::regular) return status.size;
  return files.fileLength(number);
}

}  // namespace

TemplateSet loadTemplates(FileService& files, const Settings& settings,
                          const SignalRequests& signals) {
  TemplateSet templates;
  allocateOrRaise([&] { templates.reserve(settings.templateNames.size()); });
  for (const ByteString& name : settings.templateNames) {
    // Asked before the open, so a stop leaves no template file open.
    signals.endIfStopAsked();
    files.openFile(name, FileMode::Binary, primaryNumber, 1);
    const FileStatus status = files.fileStatus(primaryNumber);
    const std::int64_t length = lengthOf(files, primaryNumber, status);
    // As much as the file holds: a short template takes no more room than its bytes.
    ByteString content = files.readBytes(
        primaryNumber, static_cast<int>(std::min<std::int64_t>(length, maxTemplateBytes)));
    files.closeFile(primaryNumber);
    Template& item = templates.emplace_back(name, std::move(content));
    // A file of 40000 bytes has 32000 in content but keeps 40000 here, so whole lengths are
    // compared later.
    item.fileLength = length;
    item.file = identityOf(status);
  }
  return templates;
}

std::optional<SizeMismatch> checkSizes(FileService& files, const Settings& settings,
                                       const TemplateSet& templates) {
  TemplateFiles templateFiles = allocateOrRaise([&] { return TemplateFiles(templates); });
  for (const Template& item : templates) {
    const ByteString copyPath = stampedPath(settings.outputPrefix, item);
    // A missing copy is created, empty, even when the check then fails.
    openBoardFile(files, PreparedPath(copyPath), primaryNumber);
    const FileStatus status = files.fileStatus(primaryNumber);
    // Must come before the length test: a copy that is the template itself has the same length and
    // would pass it.
    templateFiles.refuse(copyPath, status);
    const std::int64_t copyLength = lengthOf(files, primaryNumber, status);
    files.closeFile(primaryNumber);
    // A copy just created has length 0, so it matches only an empty template.
    if (copyLength != item.fileLength) {
      return SizeMismatch{item.name, copyPath, item.fileLength, copyLength};
    }
  }
  return std::nullopt;
}

ByteString mismatchText(const SizeMismatch& mismatch) {
  return mismatch.templateName + " is " + std::to_string(mismatch.templateLength) +
         " bytes but its copy " + mismatch.copyPath + " is " + std::to_string(mismatch.copyLength);
}

// Hands nothing back: the caller learns of a problem only through a raised error.
void probeLoginFile(FileService& files) {
  openBoardFile(files, PreparedPath("LOGIN.SCR"), primaryNumber);
  // A FIFO, a device or a socket is no screen, and reading one may wait or change it.
  if (files.fileStatus(primaryNumber).kind != FileStatus::Kind::regular) {
    raiseError(error::accessRefused, ErrorContext{"LOGIN.SCR", "is not a plain file"});
  }
  files.skipBytes(primaryNumber, maxTemplateBytes);
  files.closeFile(primaryNumber);
}

}  // namespace bbstime
