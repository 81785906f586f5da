// The complete examples in the documents, parsed and solved with the core. A fenced block
// opened with "```rir-model NAME" is a whole model; the block opened with "```rir-data NAME"
// is its data (a model without one is solved with empty data). Other blocks are fragments and
// are not run.
#include <gtest/gtest.h>

#include <map>

#include "base/text.hpp"
#include "core_test_util.hpp"

namespace {

struct Example {
  std::string model, data;
  bool has_model = false, has_data = false;
  int line = 0;  // where the model block opens
};

struct Extracted {
  std::map<std::string, Example> examples;
  std::vector<std::string> faults;  // malformed markings, as messages
};

// The examples of one markdown text, keyed by name.
Extracted extract_examples(const std::string& markdown) {
  Extracted out;
  std::vector<std::string> lines = base::splitlines(markdown);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = base::rstrip(lines[i]);
    if (!base::starts_with(line, "```")) continue;
    const std::string info = base::strip(line.substr(3));
    // Every fence is skipped whole, marked or not, so a closing fence never opens a block.
    std::string body;
    size_t end = i + 1;
    while (end < lines.size() && !base::starts_with(base::strip(lines[end]), "```"))
      body += lines[end++] + "\n";
    const int opened = static_cast<int>(i + 1);
    i = end;
    const bool model = base::starts_with(info, "rir-model");
    if (!model && !base::starts_with(info, "rir-data")) continue;
    const std::string name = base::strip(info.substr(model ? 9 : 8));
    if (name.empty()) {
      out.faults.push_back("line " + std::to_string(opened) + ": a marked block without a name");
      continue;
    }
    Example& ex = out.examples[name];
    bool& seen = model ? ex.has_model : ex.has_data;
    if (seen)
      out.faults.push_back("line " + std::to_string(opened) + ": a second block for " + name);
    seen = true;
    (model ? ex.model : ex.data) = body;
    if (model) ex.line = opened;
  }
  for (const auto& [name, ex] : out.examples)
    if (!ex.has_model) out.faults.push_back("data " + name + " has no model block");
  return out;
}

std::vector<std::string> documents() {
  const std::string root = CORVANE_SOURCE_DIR;
  return {root + "/docs/rir.md", root + "/docs/user-guide.md", root + "/README.md",
          root + "/examples/README.md"};
}

}  // namespace

TEST(DocumentExamples, MarkedBlocksPairUp) {
  Extracted e = extract_examples(
      "text\n```\nint n = 1;\n```\n```rir-model a\nmodel\n```\n```rir-data a\ndata\n```\n"
      "```rir-model b\nonly a model\n```\n```rir-data c\norphan\n```\n```rir-model\nx\n```\n");
  ASSERT_EQ(e.examples.count("a"), 1u);
  EXPECT_EQ(e.examples["a"].model, "model\n");
  EXPECT_EQ(e.examples["a"].data, "data\n");
  EXPECT_EQ(e.examples["a"].line, 5);
  EXPECT_TRUE(e.examples["b"].has_model);
  EXPECT_FALSE(e.examples["b"].has_data);
  EXPECT_EQ(e.faults.size(), 2u);  // the nameless block and the orphan data
}

TEST(DocumentExamples, EveryMarkedExampleParsesAndSolves) {
  bool any = false;
  for (const std::string& path : documents()) {
    Extracted found = extract_examples(core_test::read_file(path));
    for (const std::string& fault : found.faults) ADD_FAILURE() << path << ": " << fault;
    for (const auto& [name, ex] : found.examples) {
      if (!ex.has_model) continue;
      any = true;
      SCOPED_TRACE(path + ":" + std::to_string(ex.line) + " " + name);
      // The parsers first, as the window's syntax check runs them.
      EXPECT_NO_THROW({
        velda::core::RIRLexer lexer;
        velda::core::RIRParser().parse(lexer.tokenize(ex.model));
        velda::core::RIRDataLexer data_lexer;
        velda::core::RIRDataParser().parse(data_lexer.tokenize(ex.data), data_lexer);
      });
      nlohmann::ordered_json r =
          core_test::solve_text_in_child(ex.model, ex.data, core_test::kHangSeconds);
      EXPECT_EQ(r["status"], "optimal") << r.dump();
    }
  }
  // A change of the marking that left every example unfound would otherwise pass.
  EXPECT_TRUE(any) << "no marked example in the documents";
}
