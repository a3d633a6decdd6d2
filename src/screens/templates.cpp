#include "screens/templates.h"

#include <string>
#include <utility>

namespace bbstime {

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
    templates.push_back(Template{name, std::move(content)});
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
