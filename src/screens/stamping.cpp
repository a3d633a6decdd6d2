#include "screens/stamping.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace bbstime {

StampedCopies stampedCopies(const Settings& settings, const TemplateSet& templates) {
  StampedCopies copies;
  allocateOrRaise([&] {
    copies.reserve(templates.size());
    for (const Template& item : templates) {
      copies.emplace_back(stampedPath(settings.outputPrefix, item));
    }
  });
  return copies;
}

std::size_t stampAll(const ByteString& timeText, TemplateSet& templates, StampedCopies& copies,
                     FileService& files) {
  // The slots are the placeholder's width; the time formatter makes no other length.
  if (timeText.size() != placeholderText.size() || copies.size() != templates.size()) {
    raiseError(error::internalFailure);
  }
  std::optional<TemplateFiles> templateFiles;  // made when a new copy is first met
  // The templates' files are those of the load.
  CopyWrites writes(files, primaryNumber, [&](const ByteString& path, const FileStatus& status) {
    if (!templateFiles) allocateOrRaise([&] { templateFiles.emplace(templates); });
    templateFiles->refuse(path, status);
  });
  // Held apart from the contents, so that each slot takes one store of the same 8 bytes.
  std::array<char, placeholderWidth> time{};
  std::copy_n(timeText.data(), placeholderWidth, time.data());
  for (std::size_t i = 0; i < templates.size(); ++i) {
    Template& item = templates[i];
    // Taken once: each store may alias the text's own pointer, which is then read again.
    char* const content = item.content.data();
    for (const std::uint32_t slot : item.slots) {
      std::memcpy(content + slot, time.data(), placeholderWidth);
    }
    writes.write(copies[i], item.content);
  }
  return templates.size();
}

}  // namespace bbstime
