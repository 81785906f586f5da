// The window's loading of the chosen method module, with its fallback to the default.
#include "base/log.hpp"
#include "tests/support/window_fixture.hpp"
#include "velda/genai/method_module.hpp"

using corvane_test::WindowTest;

// Collects every record of the "velda.velda_ide_bootstrap" logger during a test into `records_`.
// The handler is removed in TearDown so that no later record reaches a fixture that is gone.
class ModuleImportTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    handler_ = base::log::get("velda.velda_ide_bootstrap").add_handler([this](const auto& r) {
      records_.push_back(r);
    });
  }
  void TearDown() override {
    base::log::get("velda.velda_ide_bootstrap").remove_handler(handler_);
    WindowTest::TearDown();
  }
  std::vector<base::log::Record> records_;
  int handler_ = -1;
};

TEST_F(ModuleImportTest, TheChosenMethodsModuleIsLoadedByItsFullName) {
  win().genai_method_var.set("velda_reflexion");
  auto module = win()._import_selected_genai_module();
  EXPECT_EQ(module->name(), "velda.genai.velda_reflexion");
  // The second call returns the same module object instead of loading it again.
  EXPECT_EQ(win()._import_selected_genai_module(), module) << "the second start finds it loaded";
  EXPECT_TRUE(records_.empty());
}

TEST_F(ModuleImportTest, AnUnknownKeyFallsBackToMorvixWithAWarning) {
  // An unknown key and an upper-case spelling of a real key both fail to import. The window then
  // loads velda_generative, sets the variable to it and logs one warning that quotes the import
  // error.
  for (const char* key : {"velda_quantum", "VELDA_CAFA"}) {
    records_.clear();
    win().genai_method_var.set(key);
    auto module = win()._import_selected_genai_module();
    EXPECT_EQ(module->name(), "velda.genai.velda_generative");
    EXPECT_EQ(win().genai_method_var.get(), "velda_generative");
    ASSERT_EQ(records_.size(), 1u);
    EXPECT_EQ(records_[0].level, base::log::WARNING);
    EXPECT_EQ(records_[0].get_message(),
              std::string("Falling back to velda_generative due to import error: No module "
                          "named 'velda.genai.") +
                  key + "'");
  }
}

// An empty key is not an import failure: the default is loaded without a warning, and the variable
// is left empty.
TEST_F(ModuleImportTest, AnEmptyKeyLoadsTheDefaultQuietlyAndStaysEmpty) {
  win().genai_method_var.set("");
  EXPECT_EQ(win()._import_selected_genai_module()->name(), "velda.genai.velda_generative");
  EXPECT_EQ(win().genai_method_var.get(), "");
  EXPECT_TRUE(records_.empty());
}
