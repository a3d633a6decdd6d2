#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "runtime/os/process.h"

namespace bbstime {
namespace {

struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer answer(std::vector<const char*> args) {
  args.insert(args.begin(), "bbstime");
  std::ostringstream out, err;
  Answer result;
  result.status = handleCommandLine(static_cast<int>(args.size()), args.data(), out, err);
  result.out = out.str();
  result.err = err.str();
  return result;
}

TEST(CommandLine, NoArgumentRunsTheProgram) {
  EXPECT_EQ(answer({}).status, std::nullopt);
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  const Answer help = answer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: bbstime"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  const Answer version = answer({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "bbstime 3.1\n");
}

TEST(CommandLine, AnythingElseIsAUsageErrorOnStandardError) {
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"-h"}, {"TIME.INI"}, {"--help", "--version"}, {"--versions"}, {""}}) {
    const Answer wrong = answer(args);
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.empty());
    EXPECT_EQ(wrong.err, "usage: bbstime [--help | --version]\n");
  }
}

TEST(StartUpMemoryCheck, RefusesWhatCannotBeHad) {
  EXPECT_TRUE(memoryAvailable(8u << 20));
  EXPECT_FALSE(memoryAvailable(static_cast<std::size_t>(-1) / 2));
}

}  // namespace
}  // namespace bbstime
