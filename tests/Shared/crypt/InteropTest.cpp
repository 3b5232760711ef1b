// Our files against python's hashlib/zlib and the openssl command line, both ways.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FileUtils.h"
#include "crypt/KryptUtils.h"
#include "crypt/TestData.h"

namespace fs = std::filesystem;

namespace {

// A passphrase with umlauts and the euro sign, so both sides must convert it to the same bytes.
const std::string kPass = "Grüße-€-{7C2B9E14}";

// One line of the python job list: op and kind go to the script, and output is filled in
// afterwards.
struct TJob {
  std::string op, kind, input, output;
};

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test is skipped, not failed, when python3 or openssl cannot be started.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0 || std::system("openssl version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "python3 or openssl missing";
    dir = fs::temp_directory_path() / ("quovix_interop_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // One python run for all jobs (its start costs more than the work).
  void RunPython(std::vector<TJob>& jobs) {
    // Each job becomes a tab-separated line of op, passphrase, kind, input path and output path,
    // with the output written next to the input as .out.
    std::string list;
    for (size_t i = 0; i < jobs.size(); ++i) {
      const std::string in = (dir / ("in" + std::to_string(i))).string();
      WriteFileAtomic(in, jobs[i].input);
      list += jobs[i].op + "\t" + kPass + "\t" + jobs[i].kind + "\t" + in + "\t" + in + ".out\n";
    }
    const std::string listFile = (dir / "jobs").string();
    WriteFileAtomic(listFile, list);
    const std::string cmd = "python3 '" CRYPT_TEST_DIR "/interop.py' '" + listFile + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (size_t i = 0; i < jobs.size(); ++i)
      jobs[i].output = ReadWholeFile((dir / ("in" + std::to_string(i) + ".out")).string());
  }

  fs::path dir;
};

std::vector<std::string> Inputs() {
  // Empty, exactly one block, one non-ASCII character, a larger sample and a 4096-byte cut.
  return {std::string(), std::string(16, 'a'), "ä", SampleXml(40), SampleXml(41).substr(0, 4096)};
}

TEST_F(Interop, OursReadByThem) {
  std::vector<TJob> jobs;
  std::vector<std::string> expected;
  for (const std::string& data : Inputs()) {
    // Compression codes 0 to 2 plus the uncompressed hash scheme for each input.
    for (int code : {0, 1, 2}) {
      std::string s = data;
      TKryptCompressionUtils::CompressAndEncrypt(s, kPass, code);
      jobs.push_back({"read", "ZLIB", s, {}});
      expected.push_back(data);
    }
    std::string s = data;
    TKryptUtils::EncryptStreamWithHash(s, kPass);
    jobs.push_back({"read", "RAW", s, {}});
    expected.push_back(data);
  }
  RunPython(jobs);
  for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(jobs[i].output, expected[i]) << i;
}

TEST_F(Interop, TheirsReadByUs) {
  std::vector<TJob> jobs;
  for (const std::string& data : Inputs()) {
    // Python writes zlib levels 0, 1, 6 and 9 and the raw hash scheme.
    for (const char* kind : {"0", "1", "6", "9", "RAW"}) jobs.push_back({"write", kind, data, {}});
  }
  RunPython(jobs);
  for (TJob& job : jobs) {
    std::string s = job.output;
    if (job.kind == "RAW") {
      // Initial block, digest, data padded to whole blocks and one more block: 16 input bytes give
      // 16 * (32/16 + 2) = 64.
      EXPECT_EQ(s.size(), 16 * ((job.input.size() + 16) / 16 + 2));
      TKryptUtils::DecryptStreamWithHash(s, kPass);
    } else {
      TKryptCompressionUtils::DecryptAndDecompress(s, kPass);
    }
    EXPECT_EQ(s, job.input) << job.input.size() << " " << job.kind;
  }
}

}  // namespace
