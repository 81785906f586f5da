// Ctrl+S of a 10 MB model in the real window, under the stall meter: saved as it was opened
// (unchanged) and after one typed character (edited). Two references are measured under the
// same meter in the same round, from the same thread: writing the same bytes atomically (a
// fresh sibling, flushed, renamed), and taking the editor's text out of Tk and then writing it
// so, which is Save without its check whether another program changed the file. Rounds are
// paired and alternate which leg goes first; each figure is the median of the rounds' ratios
// of the save's longest block to the reference's.
// The save's block also holds the note of what was written and the session file's rewrite
// that Save makes; it leaves out the X server's drawing.
// Run under a display: xvfb-run -a build/bench_save_large_model
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/paths.hpp"
#include "bench/figures.hpp"
#include "bench/generated_model.hpp"
#include "bench/stall_meter.hpp"
#include "highlight/line_tags.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

bool colouring_done(VUZOVU& window, const tk::Widget& editor) {
  auto it = window._highlight_colours.find(editor.path());
  return it == window._highlight_colours.end() || !it->second->busy();
}

// A model of about `bytes` bytes, made of the shared generated model's lines.
std::string model_of_size(std::size_t bytes) {
  std::string model = bench::generated_model(200000);
  while (model.size() < bytes) model += model;
  model.resize(bytes);
  model.resize(model.rfind('\n') + 1);
  return model;
}

}  // namespace

int main() {
  corvane_test::TempWorkspace workspace;
  VUZOVU window;
  tk::Interp& ip = window.interp();
  ip.call({"wm", "geometry", ".", "1000x700"});
  ip.pump_until([] { return false; }, 300);
  bench::StallMeter meter(ip);

  const std::string model = model_of_size(std::size_t{10} << 20);
  const std::string path = std::filesystem::absolute("big.mod").string();
  const std::string reference = std::filesystem::absolute("reference.mod").string();
  base::write_file(path, model);
  ip.call({"proc", "tk_getOpenFile", "args", tk::Obj{"return", path}});
  window.open_model();
  ip.pump_until([&] { return colouring_done(window, window.model_text); }, 300000);
  ip.call({"focus", "-force", window.model_text.path()});
  ip.pump_until([&] { return ip.call({"focus"}) == window.model_text.path(); }, 5000);
  std::printf("save_large_model: Ctrl+S of a %.1f MB model (stall meter; figures in ms)\n",
              model.size() / 1048576.0);

  auto save = [&] { ip.call({"event", "generate", window.model_text.path(), "<Control-s>"}); };
  // The bytes Save writes: the editor's text as it is.
  auto saved_bytes = [&] { return window.model_text.call({"get", "1.0", "end-1c"}); };

  struct Leg {
    explicit Leg(const char* leg_name) : name(leg_name) {}
    const char* name;
    std::vector<double> save, write, text_and_write, over_write, over_text_and_write;
  };
  Leg unchanged("unchanged"), edited("edited");
  const int rounds = 9;
  for (int r = 0; r < rounds; ++r) {
    for (Leg* leg : {&unchanged, &edited}) {
      if (leg == &edited) {
        // One typed character at the end of the first line, taken back in the next round, so
        // the size stays; the colouring it causes ends before the save.
        if (r % 2 == 0) {
          window.model_text.call({"mark", "set", "insert", "1.end"});
          ip.call({"event", "generate", window.model_text.path(), "<KeyPress-x>"});
        } else {
          ip.call({"event", "generate", window.model_text.path(), "<BackSpace>"});
        }
        ip.pump_until([&] { return colouring_done(window, window.model_text); }, 60000);
      }
      const std::string bytes = saved_bytes();
      double saved = 0, written = 0, taken_and_written = 0;
      auto run_save = [&] { saved = meter.measure(save); };
      auto run_write = [&] {
        written = meter.measure([&] { base::write_file_atomic(reference, bytes); });
      };
      auto run_text_and_write = [&] {
        taken_and_written =
            meter.measure([&] { base::write_file_atomic(reference, saved_bytes()); });
      };
      if (r % 2 == 0) {
        run_save();
        run_write();
        run_text_and_write();
      } else {
        run_text_and_write();
        run_write();
        run_save();
      }
      if (base::read_file(path) != bytes) {
        std::printf("  the save did not write the editor's text\n");
        return 1;
      }
      leg->save.push_back(saved);
      leg->write.push_back(written);
      leg->text_and_write.push_back(taken_and_written);
      leg->over_write.push_back(saved / written);
      leg->over_text_and_write.push_back(saved / taken_and_written);
    }
  }
  for (Leg* leg : {&unchanged, &edited}) {
    std::printf(" %s:\n", leg->name);
    bench::print_spread("Ctrl+S: longest block", bench::spread(leg->save), "ms");
    bench::print_spread("atomic write of the same bytes", bench::spread(leg->write), "ms");
    bench::print_spread("editor text taken, then written so", bench::spread(leg->text_and_write),
                        "ms");
    bench::print_spread("ratio to the write", bench::spread(leg->over_write), "x");
    bench::print_spread("ratio to text and write", bench::spread(leg->over_text_and_write), "x");
  }
  bench::target("save_10mb_unchanged", bench::spread(unchanged.over_write).median, 1.2, "x");
  bench::target("save_10mb_edited", bench::spread(edited.over_write).median, 1.2, "x");
  bench::target("save_10mb_unchanged_over_text_and_write",
                bench::spread(unchanged.over_text_and_write).median, 1.2, "x");
  bench::target("save_10mb_edited_over_text_and_write",
                bench::spread(edited.over_text_and_write).median, 1.2, "x");
  return 0;
}
