// Ctrl+S of a 10 MB model in the real window, under the stall meter: saved as it was opened
// (unchanged) and after one typed character (edited). Two references are measured under the
// same meter in the same round, from the same thread: writing the same bytes atomically (a
// fresh sibling, flushed, renamed), and taking the editor's text out of Tk and then writing it
// so, which is Save without its check whether another program changed the file. Rounds are
// paired and alternate which leg goes first; each figure is the median of the rounds' ratios
// of the save's longest block to the reference's.
// The save's block also holds the note of what was written and the session file's rewrite
// that Save makes; it leaves out the X server's drawing.
// After the window's rounds, what the copy of the old text costs where a save writes the file
// in place: base::replace_user_file of the same 10 MB on a file with a second name (the copy
// beside it) and on a file whose name is too long for a sibling's (the copy in the cache
// folder), each against writing those bytes in place without a copy (cut, written, flushed:
// the write in place as it was before it kept one), and a plain file (replaced whole, no copy)
// for scale. These are figures, not targets.
// Run under a display: xvfb-run -a build/bench_save_large_model
// Ends with one "TARGET <name> <measured> <limit> <unit> PASS|FAIL" line per target.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

// Writes `bytes` into the file at `path` itself as a save in place did before it kept a copy
// of the old text: cut to nothing, written, flushed.
bool write_in_place_without_copy(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, 0) == 0;
  for (std::size_t off = 0; ok && off < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    ok = n > 0;
    off += ok ? static_cast<std::size_t>(n) : 0;
  }
  ok = ::fsync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

double milliseconds_of(const std::function<void()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The copy's cost on each path of a save in place, in paired rounds that alternate the order.
void measure_in_place_copies(const std::string& model) {
  namespace fs = std::filesystem;
  ::setenv("XDG_CACHE_HOME", fs::absolute("cache").c_str(), 1);
  const std::string plain = fs::absolute("plain.mod").string();
  const std::string linked = fs::absolute("linked.mod").string();
  const std::string long_name = fs::absolute(std::string(NAME_MAX - 4, 'n') + ".mod").string();
  const std::string reference = fs::absolute("in_place.mod").string();
  for (const std::string& f : {plain, linked, long_name, reference}) base::write_file(f, model);
  fs::create_hard_link(linked, fs::absolute("linked-second-name.mod"));
  struct Leg {
    const char* name;
    std::string path;
    std::vector<double> ms, over_reference;
  };
  Leg legs[] = {{"replaced whole (plain file, no copy)", plain, {}, {}},
                {"in place, copy beside (hard link)", linked, {}, {}},
                {"in place, copy in the cache (long name)", long_name, {}, {}}};
  std::vector<double> reference_ms;
  const int rounds = 9;
  for (int r = 0; r < rounds; ++r) {
    double ref = 0;
    auto run_reference = [&] {
      ref = milliseconds_of([&] { write_in_place_without_copy(reference, model); });
    };
    if (r % 2 == 0) run_reference();
    for (int i = 0; i < 3; ++i) {
      Leg& leg = legs[r % 2 == 0 ? i : 2 - i];
      leg.ms.push_back(milliseconds_of([&] { base::replace_user_file(leg.path, model); }));
    }
    if (r % 2 == 1) run_reference();
    reference_ms.push_back(ref);
    for (Leg& leg : legs) leg.over_reference.push_back(leg.ms.back() / ref);
  }
  std::printf(" replace_user_file of %.1f MB, against a write in place without a copy:\n",
              model.size() / 1048576.0);
  bench::print_spread("write in place without a copy", bench::spread(reference_ms), "ms");
  for (const Leg& leg : legs) {
    std::vector<double> copy_ms;
    for (std::size_t i = 0; i < leg.ms.size(); ++i) copy_ms.push_back(leg.ms[i] - reference_ms[i]);
    std::printf(" %s:\n", leg.name);
    bench::print_spread("save", bench::spread(leg.ms), "ms");
    bench::print_spread("save minus the write without a copy", bench::spread(copy_ms), "ms");
    bench::print_spread("ratio to the write without a copy", bench::spread(leg.over_reference),
                        "x");
  }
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
  measure_in_place_copies(model);
  bench::target("save_10mb_unchanged", bench::spread(unchanged.over_write).median, 1.2, "x");
  bench::target("save_10mb_edited", bench::spread(edited.over_write).median, 1.2, "x");
  bench::target("save_10mb_unchanged_over_text_and_write",
                bench::spread(unchanged.over_text_and_write).median, 1.2, "x");
  bench::target("save_10mb_edited_over_text_and_write",
                bench::spread(edited.over_text_and_write).median, 1.2, "x");
  return 0;
}
