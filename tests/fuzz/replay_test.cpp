// Replays the regression inputs of one fuzz target (QD_FUZZ_TARGET) through the target's own
// entry point, one test per file of tests/data/fuzz-regressions/<target>/: every input that
// once crashed, hung or broke a promise must now pass, under the sanitizers too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

namespace {

namespace fs = std::filesystem;

fs::path RegressionFolder() {
  const char* Data = std::getenv("QD_TEST_DATA");
  return fs::path(Data != nullptr ? Data : "tests/data") / "fuzz-regressions" / QD_FUZZ_TARGET;
}

std::vector<std::string> RegressionInputs() {
  std::vector<std::string> Names;
  std::error_code Error;
  for (const fs::directory_entry& Entry : fs::directory_iterator(RegressionFolder(), Error))
    if (Entry.is_regular_file()) Names.push_back(Entry.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

class Regression : public ::testing::TestWithParam<std::string> {};

TEST_P(Regression, Passes) {
  std::ifstream File(RegressionFolder() / GetParam(), std::ios::binary);
  ASSERT_TRUE(File) << GetParam();
  const std::vector<char> Bytes{std::istreambuf_iterator<char>(File),
                                std::istreambuf_iterator<char>()};
  EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size()), 0);
}

std::string TestName(const ::testing::TestParamInfo<std::string>& Info) {
  std::string Name = Info.param;
  std::replace_if(Name.begin(), Name.end(), [](char C) { return !std::isalnum(static_cast<unsigned char>(C)); }, '_');
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, Regression, ::testing::ValuesIn(RegressionInputs()), TestName);
// A target without regression inputs yet has nothing to replay.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Regression);

}  // namespace
