/// The template set: every listed screen loaded once at start-up with its placeholder
/// slots found, and the check that each stamped copy has its template's length.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "config/settings.h"
#include "runtime/byte_string.h"
#include "runtime/files/file_service.h"

namespace bbstime {

inline constexpr int maxTemplateBytes = 32000;
/// Passed to every open of a screen file; Binary mode ignores it.
inline constexpr int screenRecordLength = 128;
/// The number each screen file is opened under; checkSizes also uses templateNumber.
inline constexpr FileNumber primaryNumber = 1;
inline constexpr FileNumber templateNumber = 2;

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
  /// The stamped copy's blocks were allocated (or cannot be) at its first write of the run.
  bool copyReserved = false;
  /// The stamped copy's path, prepared at its first stamping: a set's settings never change.
  std::optional<PreparedPath> copyPath;
};

/// In the order of templateNames; never changes after start-up.
using TemplateSet = std::vector<Template>;

/// outputPrefix followed directly by the template's name.
ByteString stampedPath(const ByteString& outputPrefix, const Template& item);

TemplateSet loadTemplates(FileService& files, const Settings& settings);
/// The first template whose stamped copy has another length.
struct SizeMismatch {
  ByteString templateName;
  ByteString copyPath;
  std::int32_t templateLength = 0;
  std::int32_t copyLength = 0;
};

/// 1 when some stamped copy differs in length from its template (the check stops
/// there, and `found`, when given, tells which), else 0. Creates missing copies,
/// empty, up to the first mismatch.
std::int16_t checkSizes(FileService& files, const Settings& settings, const TemplateSet& templates,
                        SizeMismatch* found = nullptr);
/// "WELCOME.SCR is 234 bytes but its copy STAMPED\WELCOME.SCR is 230".
ByteString mismatchText(const SizeMismatch& mismatch);
/// Opens LOGIN.SCR of the current directory (creating it empty), reads and closes it.
void probeLoginFile(FileService& files);

}  // namespace bbstime
