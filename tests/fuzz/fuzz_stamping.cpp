// The stamping write path against a plain reference. For any template, any time texts
// stamped one after the other and any copy already on disk, the copy's bytes after each
// stamping are the template with every placeholder replaced, written from byte 0 over
// the old bytes and never truncated (an empty template cuts the copy to 0). Under a
// file-size limit a write that cannot be whole is not begun: 61, and the copy as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "screens/stamping.h"
#include "support/fakes.h"
#include "support/memory_file_system.h"
#include "support/open_files.h"
#include "support/stamp_reference.h"
#include "ui/drawing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace bbstime;
  FuzzedDataProvider input(data, size);
  const int stampings = input.ConsumeIntegralInRange(1, 3);
  std::string timeTexts[3];
  for (std::string& text : timeTexts) {
    text = input.ConsumeBytesAsString(8);
    text.resize(8, ' ');
  }
  const int copyState = input.ConsumeIntegralInRange(0, 3);  // missing, shorter, same, longer
  const char oldFill = static_cast<char>(input.ConsumeIntegral<std::uint8_t>());
  std::optional<std::int64_t> sizeLimit;
  if (input.ConsumeIntegralInRange(0, 3) == 0) sizeLimit = input.ConsumeIntegralInRange(0, 600);
  std::string content = input.ConsumeRemainingBytesAsString();
  if (content.size() > static_cast<std::size_t>(maxTemplateBytes)) content.resize(maxTemplateBytes);

  testing::MemoryFileSystem memory;
  memory.addFile("T.SCR", content);
  std::string copy;
  if (copyState > 0) {
    const std::size_t length = copyState == 1   ? content.size() / 2
                               : copyState == 2 ? content.size()
                                                : content.size() + 9;
    copy.assign(length, oldFill);
    memory.addFile("OUT/T.SCR", copy);
  } else {
    memory.addDirectory("OUT");
  }
  memory.setFileSizeLimit(sizeLimit);
  FileService files(memory, memory);
  testing::TestConsole t;
  Settings settings;
  settings.outputPrefix = "OUT/";
  TemplateSet templates;
  templates.emplace_back("T.SCR", content);
  StampedCopies copies = stampedCopies(settings, templates);
  ByteString lastStamped;

  for (int i = 0; i < stampings; ++i) {
    const std::string& timeText = timeTexts[i];
    const std::string stamped = testing::stampedText(content, timeText);
    try {
      drawStampedTime(t.console, timeText);
      lastStamped = timeText;
      stampAll(timeText, templates, copies, files);
      if (stamped.empty()) {
        copy.clear();
      } else {
        copy.replace(0, std::min(copy.size(), stamped.size()), stamped);
      }
      FUZZ_CHECK(!sizeLimit || static_cast<std::int64_t>(stamped.size()) <= *sizeLimit);
    } catch (const RaisedError& raised) {
      FUZZ_CHECK(raised.code() == error::diskFull);
      FUZZ_CHECK(sizeLimit && static_cast<std::int64_t>(stamped.size()) > *sizeLimit);
      files.closeAllFiles();
    }
    FUZZ_CHECK(memory.content("OUT/T.SCR") == copy);
    FUZZ_CHECK(lastStamped == timeText);
    FUZZ_CHECK(t.text(18, 30, 50) == "Screen Time: " + timeText);
    FUZZ_CHECK(memory.openDescriptors() == 0 && !testing::isOpen(files, 1));
  }
  FUZZ_CHECK(memory.content("T.SCR") == content);
  return 0;
}
