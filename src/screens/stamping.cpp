#include "screens/stamping.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bbstime {

namespace {

/// Once the blocks are allocated, overwriting them cannot find the disk full: asked again
/// for a copy that is another file than the one reserved last (deleted and made anew) or
/// that lost blocks (made sparse). Where every rewrite takes new blocks, the free space
/// must hold the whole copy each time.
void reserveCopy(FileService& files, Template& item, const FileIdentity& copy,
                 const FileStatus& status, std::int64_t length) {
  if (copy != item.reservedCopy || status.allocated < length) {
    files.reserveBlocks(primaryNumber, length);
    item.reservedCopy = copy;
    item.copyCopiesOnWrite = files.requireRewriteSpace(primaryNumber, length);
  } else if (item.copyCopiesOnWrite) {
    files.requireRewriteSpace(primaryNumber, length);
  }
}

}  // namespace

std::size_t stampAll(const ByteString& timeText, const Settings& settings, TemplateSet& templates,
                     FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size()) raiseError(error::internalFailure);
  // A write that would pass the file-size limit is refused before it starts, not half done.
  const std::optional<std::int64_t> sizeLimit = files.fileSizeLimit();
  ByteString path;  // one buffer for every copy's path, grown at most once per name length
  for (Template& item : templates) {
    fillSlots(item, timeText);
    path.assign(settings.outputPrefix).append(item.name);
    const auto length = static_cast<std::int64_t>(item.content.size());
    files.openCopy(path, primaryNumber);
    // What was opened, not what a name led to before: the copy may have been replaced.
    const FileStatus status = files.fileStatus(primaryNumber);
    const FileIdentity copy = identityOf(status);
    // The templates' files are those of the load; the file reserved last passed this.
    if (copy != item.reservedCopy) refuseTemplateFile(templates, path, status);
    files.requireWithinLimit(primaryNumber, length, sizeLimit);
    if (copy.known) reserveCopy(files, item, copy, status, length);
    files.writeFromStart(primaryNumber, item.content);
    files.closeFile(primaryNumber);
  }
  return templates.size();
}

void fillSlots(Template& item, const ByteString& timeText) {
  char* const content = item.content.data();
  for (const std::uint32_t slot : item.slots) {
    std::copy_n(timeText.data(), placeholderText.size(), content + slot);
  }
}

}  // namespace bbstime
