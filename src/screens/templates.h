/// The template set: every listed screen loaded once at start-up with its placeholder
/// slots found, and the check that each stamped copy has its template's length.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/files/file_system.h"
#include "runtime/signal_requests.h"

namespace bbstime {

class FileService;

inline constexpr int maxTemplateBytes = 32000;
/// The FileNumber each screen file is opened under.
inline constexpr std::int16_t primaryNumber = 1;

/// Stands for the time in a template; the stamped time text has the same length.
inline constexpr char placeholderBytes[] = "00:00 XX";
inline constexpr std::size_t placeholderWidth = sizeof placeholderBytes - 1;
inline const ByteString placeholderText = placeholderBytes;

struct Template {
  /// Finds the placeholder slots of `content`. May throw std::bad_alloc.
  Template(ByteString name, ByteString content);

  ByteString name;  // as listed in templateNames
  /// The file's first maxTemplateBytes bytes at most. The slots hold the time stamped last
  /// (the placeholder until the first stamping); every other byte is the file's.
  ByteString content;
  /// Where each placeholder of the loaded content starts: left to right, found as a
  /// replacement would (each search resumes after the last one found), so none overlap.
  std::vector<std::uint32_t> slots;
  /// The template's file as loaded: its whole length (which content may be shorter
  /// than) and which file it was.
  std::int64_t fileLength = 0;
  FileIdentity file;
};

/// In the order of templateNames. Only a reload replaces the set; each template keeps
/// the time stamped last in its slots (what the writes learn of its copy is kept beside
/// the set, in StampedCopies).
using TemplateSet = std::vector<Template>;

/// outputPrefix followed directly by the template's name.
ByteString stampedPath(const ByteString& outputPrefix, const Template& item);

/// Every listed template read, with its length and identity. A stop asked of `signals`,
/// looked at between templates, ends the program normally.
TemplateSet loadTemplates(FileService& files, const Settings& settings,
                          const SignalRequests& signals = {});
/// The first template whose stamped copy has another length.
struct SizeMismatch {
  ByteString templateName;
  ByteString copyPath;
  std::int64_t templateLength = 0;
  std::int64_t copyLength = 0;
};

/// The templates' files, to tell of each copy whether it is one of them: writing that
/// copy would overwrite a template's placeholders for good. Made from a set that does
/// not change while it is used; a copy is looked up in logarithmic time.
class TemplateFiles {
 public:
  /// May throw std::bad_alloc.
  explicit TemplateFiles(const TemplateSet& templates);
  /// Raises 75 (nothing written) when the copy at `copyPath`, whose status is `status`,
  /// is the file of a template; the first in the set's order is named.
  void refuse(const ByteString& copyPath, const FileStatus& status) const;

 private:
  struct Entry {
    std::uint64_t device;
    std::uint64_t inode;
    const Template* item;
  };
  std::vector<Entry> entries_;  // by device and inode, equal ones in the set's order
};

/// The first stamped copy whose length differs from its template's (the check stops
/// there), or nullopt. Each copy is opened once (the templates' lengths are those found
/// at their load); missing copies are created, empty, up to the first mismatch. A copy
/// that is a template's file raises 75 in its turn, before the lengths are compared; so
/// does, as root, a copy that is a symbolic link.
std::optional<SizeMismatch> checkSizes(FileService& files, const Settings& settings,
                                       const TemplateSet& templates);
/// "WELCOME.SCR is 234 bytes but its copy STAMPED\WELCOME.SCR is 230".
ByteString mismatchText(const SizeMismatch& mismatch);
/// Opens LOGIN.SCR of the current directory (creating it empty), reads and closes it.
void probeLoginFile(FileService& files);

}  // namespace bbstime
