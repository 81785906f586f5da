#pragma once
// Shared pieces of the GenAI package tests: the fake provider with the package pointed at
// it, a temporary folder, and a capture of every record of the package's log channels.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "tests/support/fake_provider.hpp"
#include "velda/genai/method_module.hpp"
#include "velda/genai/transfers.hpp"

namespace genai_test {

inline constexpr const char* kKey = "TEST-KEY-7c1e9a";

// Records of "velda.genai" and below, from DEBUG up, while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<base::log::Record> records() const;
  std::string all_text() const;  // every record formatted, one per line

 private:
  mutable std::mutex mutex_;
  std::vector<base::log::Record> records_;
  std::optional<int> old_level_;
  int id_;
};

class GenaiTest : public ::testing::Test {
 protected:
  GenaiTest();
  ~GenaiTest() override;
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Every file under the temporary folder, concatenated.
  std::string all_files() const;
  // Lines given to progress so far.
  std::vector<std::string> lines;
  velda::genai::CallOptions options(const std::string& provider = "openai",
                                    const std::string& model = "gpt-test");

  fake::FakeProvider fake;
  fake::FakeEnvironment env{fake, kKey};
  LogCapture logs;
  std::string dir_;
  velda::genai::Timeouts saved_limits_;
};

// A small model and data that compile: 2 variables, 1 constraint.
inline const char* kGoodModel =
    "range I = 1..2;\nfloat w[I] = ...;\ndvar float+ x[I];\nmaximize sum(i in I) x[i];\n"
    "subject to {\n  cap: sum(i in I) w[i] * x[i] <= 10;\n}\n";
inline const char* kGoodData = "w = [2, 5];\n";
// A model the parser rejects.
inline const char* kBrokenModel = "dvar float+ x\nmaximize x;\n";
// Compiles, but has no feasible point.
inline const char* kInfeasibleModel =
    "dvar float+ x;\nminimize x;\nsubject to {\n  low: x >= 5;\n  high: x <= 2;\n}\n";

// Whole, valid image files of 2 x 2 pixels, as image libraries write them (the GIF with two
// frames, so animated).
std::string png_bytes();
std::string jpeg_bytes();
std::string gif_bytes();
std::string webp_bytes();
void write(const std::string& path, const std::string& bytes);

}  // namespace genai_test
