#include "screens/templates.h"

#include <string>
#include <string_view>
#include <utility>

namespace bbstime {

namespace {

std::vector<std::uint32_t> findSlots(const ByteString& content) {
  const std::string_view text(content);
  const std::size_t length = placeholderText.size();
  std::vector<std::uint32_t> slots;
  for (std::size_t at = text.find(placeholderText); at != std::string_view::npos;
       at = text.find(placeholderText, at + length)) {
    slots.push_back(static_cast<std::uint32_t>(at));
  }
  return slots;
}

}  // namespace

Template::Template(ByteString name, ByteString content)
    : name(std::move(name)), content(std::move(content)), slots(findSlots(this->content)) {}

ByteString stampedPath(const ByteString& outputPrefix, const Template& item) {
  return outputPrefix + item.name;
}

TemplateSet loadTemplates(FileService& files, const Settings& settings) {
  TemplateSet templates;
  allocateOrRaise([&] { templates.reserve(settings.templateNames.size()); });
  for (const ByteString& name : settings.templateNames) {
    files.openFile(name, FileMode::Binary, primaryNumber, screenRecordLength);
    ByteString content = files.readBytes(primaryNumber, maxTemplateBytes);
    files.closeFile(primaryNumber);
    templates.emplace_back(name, std::move(content));
  }
  return templates;
}

std::int16_t checkSizes(FileService& files, const Settings& settings, const TemplateSet& templates,
                        SizeMismatch* found) {
  for (const Template& item : templates) {
    // The copy is opened first so that a missing one exists, empty, even when the check fails.
    files.openFile(stampedPath(settings.outputPrefix, item), FileMode::Binary, primaryNumber,
                   screenRecordLength);
    files.openFile(item.name, FileMode::Binary, templateNumber, screenRecordLength);
    const std::int32_t copyLength = files.fileLength(primaryNumber);
    const std::int32_t templateLength = files.fileLength(templateNumber);
    files.closeFile(primaryNumber);
    files.closeFile(templateNumber);
    if (copyLength != templateLength) {
      if (found != nullptr) {
        *found = {item.name, stampedPath(settings.outputPrefix, item), templateLength, copyLength};
      }
      return 1;
    }
  }
  return 0;
}

ByteString mismatchText(const SizeMismatch& mismatch) {
  return mismatch.templateName + " is " + std::to_string(mismatch.templateLength) +
         " bytes but its copy " + mismatch.copyPath + " is " + std::to_string(mismatch.copyLength);
}

void probeLoginFile(FileService& files) {
  files.openFile("LOGIN.SCR", FileMode::Binary, primaryNumber, screenRecordLength);
  files.readBytes(primaryNumber, maxTemplateBytes);
  files.closeFile(primaryNumber);
}

}  // namespace bbstime
