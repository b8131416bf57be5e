// Replays the fuzzing seed corpus (and the inputs fuzzing once found
// faulty) through the fuzzing entry point, so CI covers them quickly.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(Smt2FuzzReplay, SeedCorpusReadsWithoutFault)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator("smtlib/fuzz_corpus")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
