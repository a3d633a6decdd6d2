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

FileIdentity identityOf(const FileStatus& status) {
  if (status.kind != FileStatus::Kind::regular) return {};
  return {status.device, status.inode, true};
}

const Template* templateFileOf(const TemplateSet& templates, const FileIdentity& copy) {
  if (!copy.known) return nullptr;
  for (const Template& item : templates) {
    if (item.file == copy) return &item;
  }
  return nullptr;
}

void refuseTemplateFile(const TemplateSet& templates, const ByteString& copyPath,
                        const FileStatus& status) {
  if (const Template* same = templateFileOf(templates, identityOf(status))) {
    raiseError(error::accessRefused,
               {copyPath, "is the same file as the template " + same->name +
                              ", whose placeholders a stamping would overwrite"});
  }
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

TemplateSet loadTemplates(FileService& files, const Settings& settings, const StopRequest& stop) {
  TemplateSet templates;
  allocateOrRaise([&] { templates.reserve(settings.templateNames.size()); });
  for (const ByteString& name : settings.templateNames) {
    stop.endIfRequested();
    files.openFile(name, FileMode::Binary, primaryNumber, screenRecordLength);
    const FileStatus status = files.fileStatus(primaryNumber);
    const std::int64_t length = lengthOf(files, primaryNumber, status);
    ByteString content = files.readBytes(primaryNumber, maxTemplateBytes);
    files.closeFile(primaryNumber);
    Template& item = templates.emplace_back(name, std::move(content));
    item.fileLength = length;
    item.file = identityOf(status);
  }
  return templates;
}

std::int16_t checkSizes(FileService& files, const Settings& settings, TemplateSet& templates,
                        SizeMismatch* found) {
  for (Template& item : templates) {
    if (!item.copyPath) item.copyPath.emplace(stampedPath(settings.outputPrefix, item));
    const ByteString& copyPath = item.copyPath->given();
    // A missing copy is created, empty, even when the check then fails.
    files.openCopy(*item.copyPath, primaryNumber);
    const FileStatus status = files.fileStatus(primaryNumber);
    refuseTemplateFile(templates, copyPath, status);
    const std::int64_t copyLength = lengthOf(files, primaryNumber, status);
    files.closeFile(primaryNumber);
    if (copyLength != item.fileLength) {
      if (found != nullptr) *found = {item.name, copyPath, item.fileLength, copyLength};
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
