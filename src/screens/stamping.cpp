#include "screens/stamping.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace bbstime {

namespace {

/// Once the blocks are allocated, overwriting them cannot find the disk full: asked again
/// for a copy that is another file than the one reserved last (deleted and made anew) or
/// that lost blocks (made sparse). Where every rewrite takes new blocks, the free space
/// must hold the whole copy each time. `inPlaceDevice` is a file system met in this pass
/// on which no file shares blocks: its other copies need not ask.
void reserveCopy(FileService& files, Template& item, const FileIdentity& copy,
                 const FileStatus& status, std::int64_t length,
                 std::optional<std::uint64_t>& inPlaceDevice) {
  if (copy != item.reservedCopy || status.allocated < length) {
    files.reserveBlocks(primaryNumber, length);
    bool copiesOnWrite = false;
    if (inPlaceDevice != copy.device) {
      const RewriteSpace space = files.requireRewriteSpace(primaryNumber, length);
      copiesOnWrite = space.copiesOnWrite;
      if (space.sameForItsFileSystem) inPlaceDevice = copy.device;
    }
    // Marked only once both passed: a copy refused for want of space is asked again.
    item.reservedCopy = copy;
    item.copyCopiesOnWrite = copiesOnWrite;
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
  std::optional<TemplateFiles> templateFiles;  // made when a copy is first met
  std::optional<std::uint64_t> inPlaceDevice;
  for (Template& item : templates) {
    fillSlots(item, timeText);
    if (!item.copyPath) item.copyPath.emplace(stampedPath(settings.outputPrefix, item));
    const auto length = static_cast<std::int64_t>(item.content.size());
    files.openCopy(*item.copyPath, primaryNumber);
    // What was opened, not what a name led to before: the copy may have been replaced.
    const FileStatus status = files.fileStatus(primaryNumber);
    const FileIdentity copy = identityOf(status);
    // The templates' files are those of the load; the file reserved last passed this.
    if (copy != item.reservedCopy) {
      if (!templateFiles) allocateOrRaise([&] { templateFiles.emplace(templates); });
      templateFiles->refuse(item.copyPath->given(), status);
    }
    if (sizeLimit) files.requireWithinLimit(primaryNumber, length, sizeLimit);
    if (copy.known) reserveCopy(files, item, copy, status, length, inPlaceDevice);
    files.writeFromStart(primaryNumber, item.content);
    files.closeFile(primaryNumber);
  }
  return templates.size();
}

void fillSlots(Template& item, const ByteString& timeText) {
  // Held apart from the content, so that each slot takes one store of the same 8 bytes.
  std::array<char, placeholderWidth> time{};
  std::copy_n(timeText.data(), placeholderWidth, time.data());
  char* const content = item.content.data();
  for (const std::uint32_t slot : item.slots) {
    std::memcpy(content + slot, time.data(), placeholderWidth);
  }
}

}  // namespace bbstime
