// Find and Replace driven through the dialog's buttons as a user clicks them, on models of
// 10,000, 30,000, 100,000 and 300,000 lines. Next from the top to the one hit near the end
// (literal and regular expression), each press paired with Tk's own `text search` for the same
// hit on the same widget (-exact -nocase, -regexp -nocase), the legs alternating in order; a
// character is typed into the model before every pair, as searching follows editing. The
// targets on 100,000 lines take the worst press of the rounds and the median of the paired
// ratios. Then, on 100,000 lines, Replace All of 100,000 hits and its undo under the stall
// meter: the click itself, and the longest block afterwards until the validate pass the edit
// scheduled has run and its colouring ended; the undo is clicked once the replaced text is
// coloured, as a user undoes later. Beside them, Tk's own replace of the whole text on the same
// coloured widget and on the same widget without colours, and the number of colour boundaries
// the text holds (Tk keeps one segment per boundary and releases each one by one when text
// goes; a large text is coloured only near its view). Before each click the view is at the
// top and coloured, as a user who opened the model finds it.
// Then the search's budget of work: Replace All of `(\w+\s*)+;$` by "ok;" over 100,000 lines of
// "cost x1 y2 z3;" (one hit, the last line), alone and with a busy loop sharing the window's
// CPU, and of the runaway `(a+)+$` over 20,000 a's and a "!", each as the CPU time of the
// click and the wall time a user waits, with the outcome checked.
// Then, without the window, the search itself against a plain loop over pcre2_match with the
// same compile options, no callout and no limit on its calls, in the same run: for each of
// `\bsum\b`,
// `^\s*subject to`, `x\[\d+\]`, `.*x`, `.*;`, `\w+` and `(\w+)\s*=`, Next from the middle
// of the text plus Replace All by "[\g<0>]", over the 100,000-line model and over lines of
// 10,000 to 160,000 letters (each leg compiles its pattern for each of the two, as a search
// does), the legs alternating in order, timed in the thread's CPU time; the ratio is ours /
// plain per pair, its median held to 1.15 for the patterns with few hits and no leading repeat
// and to 2.5 for the others. Left out there: the dialog and the widget, the same for both.
// Then Next after Next through the dialog: 50 presses of Next with `\bsum\b` from the top of
// a 100,000-line model with a sum in every tenth line, each press's wall time, the worst held
// to 1 ms. Then, without the window, Replace All by "Y" and Prev from the middle of `\b`, `x*`,
// `(?m)^` and `(?=[01])` over the 100,000-line model, of `(.+)(c)|d` over a line of 30,000
// letters and of `\w+[^\n]++;` over a line of 112,000 letters and over one of "ab;cd " 18,667
// times, each against the plain loop in the same run (paired, alternating, CPU time), the
// median ratio held to 3; and the first Next with `xv\[\d+\]` from the middle of the
// 100,000-line model after a character is typed (the kept scan starts again from the top),
// against the plain loop's scan to the same base, the median ratio held to 2.
// Left out: the X server's drawing. Run under a display: xvfb-run -a build-rel/bench_find_replace
// [rounds] [replace|budget|patterns|scans|walk] (default 9 rounds; "replace" runs the Replace
// All part only, "budget" the budget part only, "patterns" the paired patterns only, "scans" the
// paired Replace All and Prev only, "walk" Next after Next only).
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "bench/stall_meter.hpp"
#include "find/find_replace_dialog.hpp"
#include "find/text_mirror.hpp"
#include "find/text_search.hpp"
#include "highlight/line_tags.hpp"
#include "tests/support/busy_cpu.hpp"
#include "tests/support/window_fixture.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// CPU time of the calling thread, in milliseconds.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Each line holds "xv" once; the one target is on the last line.
std::string big_model(int lines) {
  std::string out;
  out.reserve(static_cast<size_t>(lines) * 48);
  for (int i = 0; i < lines - 1; ++i)
    out += "subject to c" + std::to_string(i) + ": xv[" + std::to_string(i % 97) +
           "] + 2 * y <= " + std::to_string(i) + ";\n";
  out += "maximize zeta_target: sum(i in I) xv[i];";
  return out;
}

bool colouring_done(VUZOVU& win, const tk::Widget& editor) {
  auto it = win._highlight_colours.find(editor.path());
  return it == win._highlight_colours.end() || !it->second->busy();
}

// The validate pass an edit scheduled has run (or none is waiting) and its slices ended.
bool highlighting_settled(VUZOVU& win, const tk::Widget& editor) {
  auto it = win._highlight_after_ids.find({editor.path(), "validate"});
  bool waiting = it != win._highlight_after_ids.end() && win.interp().timer_pending(it->second);
  return !waiting && colouring_done(win, editor);
}

bool mirror_catching_up(VUZOVU& win, const tk::Widget& editor) {
  auto it = win._text_mirrors.find(editor.path());
  return it != win._text_mirrors.end() && it->second && it->second->catching_up();
}

// Colour boundaries in the editor: two per range of each tag.
long tag_boundaries(const tk::Widget& editor) {
  long n = 0;
  for (const std::string& tag : tk::list_items(editor.call_obj({"tag", "names"})))
    n += static_cast<long>(tk::list_items(editor.call_obj({"tag", "ranges", tag})).size());
  return n;
}

// The plain loop: the pattern compiled as the search compiles it, run by the compiled matcher
// with no callout and no limit on its calls: the scan as one unanchored call from each match's
// end (with PCRE2_NOTEMPTY_ATSTART after an empty match), Next as the first hit of the scan at
// or after its base (else the first), Prev as the last one before its reference (else the
// last), and Replace All by "[\g<0>]" (or by a fixed text).
class PlainSearch {
 public:
  explicit PlainSearch(const find::Text& pattern) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(
        units(pattern), pattern.size(),
        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP | PCRE2_ALT_BSUX | PCRE2_NO_DOTSTAR_ANCHOR,
        &error, &offset, context);
    pcre2_compile_context_free(context);
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  }
  ~PlainSearch() {
    pcre2_match_data_free(data_);
    pcre2_code_free(code_);
  }
  // Calls `visit` with each hit of the scan until it returns false.
  template <typename Visit>
  void scan(const find::Text& text, Visit visit) {
    size_t from = 0;
    uint32_t options = 0;
    while (pcre2_match(code_, units(text), text.size(), from, options, data_, nullptr) >= 0) {
      const size_t* ov = pcre2_get_ovector_pointer(data_);
      if (!visit(find::Span{ov[0], ov[1]})) return;
      from = ov[1];
      options = ov[0] == ov[1] ? PCRE2_NOTEMPTY_ATSTART : 0;
      if (ov[0] == ov[1] && from >= text.size()) return;
    }
  }
  // The start of Next's hit from `base`, the text's size for none.
  size_t next(const find::Text& text, size_t base) {
    std::optional<size_t> first, hit;
    scan(text, [&](const find::Span& s) {
      if (!first) first = s.start;
      if (s.start >= base) hit = s.start;
      return !hit;
    });
    return hit ? *hit : first.value_or(text.size());
  }
  std::optional<find::Span> prev(const find::Text& text, size_t reference) {
    std::optional<find::Span> before, last;
    scan(text, [&](const find::Span& s) {
      if (s.start < reference) {
        before = s;
        return true;
      }
      last = s;
      return !before;
    });
    return before ? before : last;
  }
  find::Text replace_all(const find::Text& text, const find::Text& by = u"") {
    find::Text out;
    out.reserve(text.size());
    size_t copied = 0;
    scan(text, [&](const find::Span& s) {
      out.append(text, copied, s.start - copied);
      if (by.empty())
        out.append(u"[").append(text, s.start, s.end - s.start).append(u"]");
      else
        out.append(by);
      copied = s.end;
      return true;
    });
    return out.append(text, copied);
  }

 private:
  static PCRE2_SPTR units(const find::Text& text) {
    return reinterpret_cast<PCRE2_SPTR>(text.data());
  }
  pcre2_code* code_ = nullptr;
  pcre2_match_data* data_ = nullptr;
};

// Next from the middle and Replace All of each pattern, ours paired with the plain loop: prints
// the spreads and the TARGET line of each pattern over each text.
void paired_patterns(int rounds) {
  const std::string model = big_model(100000);
  const find::Text lines_100k(model.begin(), model.end());
  find::Text long_lines;
  for (size_t length : {10000, 20000, 40000, 80000, 160000, 10000, 40000, 160000}) {
    for (size_t i = 0; i < length; ++i)
      long_lines += static_cast<char16_t>(u'a' + (i + long_lines.size()) * 7 % 26);
    long_lines += u'\n';
  }
  struct Subject {
    const char* name;
    const find::Text* text;
  };
  struct Case {
    const char* name;
    const char16_t* pattern;
    double limit;
  };
  const Case cases[] = {
      {"sum_word", u"\\bsum\\b", 1.15},      {"subject_to", u"^\\s*subject to", 1.15},
      {"indexed_x", u"x\\[\\d+\\]", 1.15},   {"dot_star_x", u".*x", 2.5},
      {"dot_star_semicolon", u".*;", 2.5},   {"words", u"\\w+", 2.5},
      {"assigned_word", u"(\\w+)\\s*=", 2.5}};
  std::printf("Next from the middle and Replace All, ours against the plain loop, %d rounds:\n",
              rounds);
  std::vector<std::pair<std::string, std::pair<double, double>>> targets;
  for (const Subject& t :
       {Subject{"100k_lines", &lines_100k}, Subject{"long_lines", &long_lines}}) {
    const find::Text& text = *t.text;
    for (const Case& c : cases) {
      // The outcome first, once: the same hit and the same text as the plain loop.
      const auto hit =
          find::find_next(text, text.size() / 2, c.pattern, find::SearchMode{true, true});
      const bool same =
          (hit ? hit->start : text.size()) == PlainSearch(c.pattern).next(text, text.size() / 2) &&
          find::replace_all(text, c.pattern, u"[\\g<0>]", find::SearchMode{true, true}) ==
              PlainSearch(c.pattern).replace_all(text);
      std::vector<double> ours, plain, ratio;
      for (int i = 0; i < rounds; ++i) {
        double o = 0, p = 0;
        for (int leg = 0; leg < 2; ++leg) {
          if ((leg == 0) == (i % 2 == 0)) {
            const double c0 = cpu_ms();
            find::find_next(text, text.size() / 2, c.pattern, find::SearchMode{true, true});
            find::replace_all(text, c.pattern, u"[\\g<0>]", find::SearchMode{true, true});
            o = cpu_ms() - c0;
          } else {
            const double c0 = cpu_ms();
            PlainSearch(c.pattern).next(text, text.size() / 2);
            PlainSearch(c.pattern).replace_all(text);
            p = cpu_ms() - c0;
          }
        }
        ours.push_back(o);
        plain.push_back(p);
        ratio.push_back(o / p);
      }
      const std::string name = std::string("pattern_") + c.name + "_" + t.name;
      std::printf("%s%s\n", name.c_str(), same ? "" : " (NOT the plain loop's result)");
      bench::print_spread("ours, CPU", bench::spread(ours), "ms");
      bench::print_spread("plain loop, CPU", bench::spread(plain), "ms");
      bench::print_spread("ratio", bench::spread(ratio), "");
      targets.push_back({name, {same ? bench::spread(ratio).median : 99, c.limit}});
    }
  }
  for (const auto& [name, figures] : targets)
    bench::target((name + "_to_plain").c_str(), figures.first, figures.second, "ratio");
}

// One figure pair per round: ours and the plain loop, legs alternating in order.
template <typename Ours, typename Plain>
void pair_rounds(int rounds, Ours ours_leg, Plain plain_leg, std::vector<double>& ours,
                 std::vector<double>& plain, std::vector<double>& ratio) {
  for (int i = 0; i < rounds; ++i) {
    double o = 0, p = 0;
    for (int leg = 0; leg < 2; ++leg) {
      const double c0 = cpu_ms();
      if ((leg == 0) == (i % 2 == 0)) {
        ours_leg();
        o = cpu_ms() - c0;
      } else {
        plain_leg();
        p = cpu_ms() - c0;
      }
    }
    ours.push_back(o);
    plain.push_back(p);
    ratio.push_back(o / std::max(p, 1e-3));
  }
}

// Replace All by "Y" and Prev from the middle of patterns with many empty hits over the
// 100,000-line model, and of patterns the engine ends at once over one long line, ours paired
// with the plain loop: the spreads and a TARGET line for each, the median ratio held to 3.
void paired_scans(int rounds) {
  const std::string model = big_model(100000);
  const find::Text lines_100k(model.begin(), model.end());
  find::Text letters;
  for (size_t i = 0; i < 112000; ++i) letters += static_cast<char16_t>(u'e' + i * 7 % 20);
  const find::Text line_30k = letters.substr(0, 30000);
  find::Text words;
  for (int i = 0; i < 18667; ++i) words += u"ab;cd ";
  struct Case {
    const char* name;
    const char16_t* pattern;
    const find::Text* text;
  };
  const Case cases[] = {{"word_boundary_100k_lines", u"\\b", &lines_100k},
                        {"x_star_100k_lines", u"x*", &lines_100k},
                        {"line_starts_100k_lines", u"(?m)^", &lines_100k},
                        {"lookahead_digit_100k_lines", u"(?=[01])", &lines_100k},
                        {"dot_plus_c_or_d_30k_letters", u"(.+)(c)|d", &line_30k},
                        {"word_rest_semicolon_112k_line", u"\\w+[^\\n]++;", &letters},
                        {"word_rest_semicolon_112k_words", u"\\w+[^\\n]++;", &words}};
  const find::SearchMode mode{true, true};
  std::printf("Replace All and Prev, ours against the plain loop, %d rounds:\n", rounds);
  std::vector<std::pair<std::string, double>> targets;
  for (const Case& c : cases) {
    const find::Text& text = *c.text;
    const size_t middle = text.size() / 2;
    const bool same_all = find::replace_all(text, c.pattern, u"Y", mode) ==
                          PlainSearch(c.pattern).replace_all(text, u"Y");
    const bool same_prev =
        find::find_prev(text, middle, c.pattern, mode) == PlainSearch(c.pattern).prev(text, middle);
    // The paired rounds of one operation, printed, with its target's figure.
    auto measure = [&](const std::string& name, bool same, auto ours_leg, auto plain_leg) {
      std::vector<double> ours, plain, ratio;
      pair_rounds(rounds, ours_leg, plain_leg, ours, plain, ratio);
      std::printf("%s%s\n", name.c_str(), same ? "" : " (NOT the plain loop's result)");
      bench::print_spread("ours, CPU", bench::spread(ours), "ms");
      bench::print_spread("plain loop, CPU", bench::spread(plain), "ms");
      bench::print_spread("ratio", bench::spread(ratio), "");
      targets.push_back({name + "_to_plain", same ? bench::spread(ratio).median : 99});
    };
    measure(
        std::string("replace_all_") + c.name, same_all,
        [&] { find::replace_all(text, c.pattern, u"Y", mode); },
        [&] { PlainSearch(c.pattern).replace_all(text, u"Y"); });
    measure(
        std::string("prev_") + c.name, same_prev,
        [&] { find::find_prev(text, middle, c.pattern, mode); },
        [&] { PlainSearch(c.pattern).prev(text, middle); });
  }
  // The first Next from the middle after an edit: the dialog's kept scan starts again from the
  // text's start (a new version of the text each round), against the plain loop's scan to the
  // same base.
  {
    find::Text edited = lines_100k;
    const size_t middle = edited.size() / 2;
    const char16_t* pattern = u"xv\\[\\d+\\]";
    find::NextSearch walk;
    uint64_t version = 1;
    const auto ours_next = walk.next(edited, version, middle, pattern, mode);
    const bool same = ours_next && ours_next->start == PlainSearch(pattern).next(edited, middle);
    std::vector<double> ours, plain, ratio;
    pair_rounds(
        rounds,
        [&] {
          edited[middle / 2] = edited[middle / 2] == u'a' ? u'b' : u'a';  // typed at a quarter
          walk.next(edited, ++version, middle, pattern, mode);
        },
        [&] { PlainSearch(pattern).next(edited, middle); }, ours, plain, ratio);
    std::printf("first_next_after_edit_100k_lines%s\n", same ? "" : " (NOT the plain loop's hit)");
    bench::print_spread("ours, CPU", bench::spread(ours), "ms");
    bench::print_spread("plain loop, CPU", bench::spread(plain), "ms");
    bench::print_spread("ratio", bench::spread(ratio), "");
    targets.push_back(
        {"first_next_after_edit_100k_lines_to_plain", same ? bench::spread(ratio).median : 99});
  }
  for (const auto& [name, ratio] : targets)
    bench::target(name.c_str(), ratio, name.rfind("first_next", 0) == 0 ? 2 : 3, "ratio");
}

// The 100,000-line model with a sum in every tenth line.
std::string summed_model(int lines) {
  std::string out;
  out.reserve(static_cast<size_t>(lines) * 48);
  for (int i = 0; i < lines; ++i)
    out += i % 10 == 5 ? "subject to s" + std::to_string(i) +
                             ": sum(j in J) xv[j] <= " + std::to_string(i) + ";\n"
                       : "subject to c" + std::to_string(i) + ": xv[" + std::to_string(i % 97) +
                             "] + 2 * y <= " + std::to_string(i) + ";\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
  const std::string part = argc > 2 ? argv[2] : "";
  const bool replace_only = part == "replace";
  const bool budget_only = part == "budget";
  if (part == "patterns") {
    paired_patterns(rounds);
    return 0;
  }
  if (part == "scans") {
    paired_scans(rounds);
    return 0;
  }
  corvane_test::TempWorkspace workspace;
  VUZOVU win;
  tk::Interp& ip = win.interp();
  ip.pump_pending();
  tk::Widget editor = win.model_text;
  win._open_find_replace_dialog();
  const std::string dlg = win._find_replace_dialog.path();
  auto set_entry = [&](const char* entry, const char* text) {
    ip.call({dlg + "." + entry, "delete", 0, "end"});
    ip.call({dlg + "." + entry, "insert", 0, text});
  };
  auto set_regex = [&](bool on) {
    ip.call({"set", ip.call({dlg + ".regex_cb", "cget", "-variable"}), on ? 1 : 0});
  };
  auto click = [&](const char* button) { ip.call({dlg + ".btn_frame." + button, "invoke"}); };
  std::printf("find_replace: %d paired rounds per size; ratio = ours / Tk's search, per pair\n",
              rounds);

  struct NextCase {
    const char* name;
    const char* pattern;
    bool regex;
  };
  const NextCase cases[] = {{"find_next_literal", "zeta_target", false},
                            {"find_next_regex", "zeta_t[a-z]+get", true}};
  double at_100k[2][2] = {{0, 0}, {0, 0}};  // [case][worst press ms, median ratio]
  for (int lines :
       part.empty() ? std::vector<int>{10000, 30000, 100000, 300000} : std::vector<int>{}) {
    editor.call({"delete", "1.0", "end"});
    editor.call({"insert", "1.0", big_model(lines)});
    editor.call({"edit", "reset"});
    win._cancel_all_scheduled_highlights();
    ip.call({"update"});
    const std::string hit = std::to_string(lines) + ".9 " + std::to_string(lines) + ".20";
    for (int c = 0; c < 2; ++c) {
      const NextCase& k = cases[c];
      set_entry("find_entry", k.pattern);
      set_regex(k.regex);
      std::vector<double> ours, ref, ratio;
      double first = 0;
      for (int i = -1; i < rounds; ++i) {
        // Typing before the search: one character in the middle of the model.
        editor.call({"insert", std::to_string(lines / 2) + ".0", "q"});
        double o = 0, r = 0;
        for (int leg = 0; leg < 2; ++leg) {
          if ((leg == 0) == (i % 2 == 0)) {
            editor.call({"tag", "remove", "find_match", "1.0", "end"});
            auto t0 = Clock::now();
            click("next");
            o = ms_since(t0);
            if (editor.call({"tag", "ranges", "find_match"}) != hit) {
              std::printf("%s: wrong hit %s\n", k.name,
                          editor.call({"tag", "ranges", "find_match"}).c_str());
              return 1;
            }
          } else {
            auto t0 = Clock::now();
            std::string at = editor.call(
                {"search", k.regex ? "-regexp" : "-exact", "-nocase", k.pattern, "1.0", "end"});
            r = ms_since(t0);
            if (at != std::to_string(lines) + ".9") return 1;
          }
        }
        if (i < 0) {
          first = o;  // the first search after the text was put in reads it whole
          continue;
        }
        ours.push_back(o);
        ref.push_back(r);
        ratio.push_back(o / r);
      }
      bench::Spread so = bench::spread(ours), sr = bench::spread(ref), sq = bench::spread(ratio);
      std::printf(
          "%7d lines %-18s ours %7.2f %7.2f %7.2f  Tk %7.2f %7.2f %7.2f ms  ratio "
          "%.2f %.2f %.2f  (first Next %.1f ms)\n",
          lines, k.name, so.min, so.median, so.max, sr.min, sr.median, sr.max, sq.min, sq.median,
          sq.max, first);
      if (lines == 100000) {
        // The worst press of the rounds: a slow one now and then is what a user meets. The
        // first press, which reads the text just put in, is printed apart (a user opening a
        // model gives the window the idle time to read it before searching).
        at_100k[c][0] = so.max;
        at_100k[c][1] = sq.median;
      }
    }
  }

  // Next after Next: 50 presses from the top of a model with a sum in every tenth line, each
  // marking the next one; the wall time of each press.
  double walk_worst = 0;
  if (part.empty() || part == "walk") {
    editor.call({"delete", "1.0", "end"});
    editor.call({"insert", "1.0", summed_model(100000)});
    editor.call({"edit", "reset"});
    win._cancel_all_scheduled_highlights();
    ip.call({"update"});
    ip.pump_until([&] { return !mirror_catching_up(win, editor); }, 60000);
    editor.call({"tag", "remove", "find_match", "1.0", "end"});
    set_entry("find_entry", "\\bsum\\b");
    set_regex(true);
    std::vector<double> presses;
    bool right = true;
    for (int i = 0; i < 50; ++i) {
      auto t0 = Clock::now();
      click("next");
      presses.push_back(ms_since(t0));
      const std::string first = editor.call({"index", "find_match.first"});
      right = right && first.substr(0, first.find('.')) == std::to_string(10 * i + 6);
    }
    bench::print_spread(right ? "50 Next in a row, \\bsum\\b, each press"
                              : "50 Next in a row (WRONG hits), each press",
                        bench::spread(presses), "ms");
    walk_worst = right ? bench::spread(presses).max : 99;
    if (part == "walk") {
      bench::target("next_after_next_100k_worst_press", walk_worst, 1, "ms");
      return 0;
    }
  }

  // The budget: outcome, CPU time and wall time of each Replace All click.
  double budget_failures = 0, runaway_cpu_median = 0;
  if (!replace_only) {
    corvane_test::Dialogs boxes(ip);
    std::string valid;
    for (int i = 0; i < 100000; ++i) valid += i ? "\ncost x1 y2 z3;" : "cost x1 y2 z3;";
    const std::string replaced = valid.substr(0, valid.size() - 14) + "ok;";
    std::string runaway(20000, 'a');
    runaway += "!";
    struct BudgetCase {
      const char* name;
      const std::string* text;
      const char* pattern;
      bool busy;
      const char* message;  // the box expected, none when null
    };
    const BudgetCase budget_cases[] = {
        {"valid search, alone", &valid, "(\\w+\\s*)+;$", false, nullptr},
        {"valid search, busy loop on its CPU", &valid, "(\\w+\\s*)+;$", true, nullptr},
        {"runaway search", &runaway, "(a+)+$", false, find::SEARCH_BUDGET_MESSAGE},
    };
    set_regex(true);
    set_entry("replace_entry", "ok;");
    std::printf("Replace All under the search's budget, %d rounds:\n", std::max(3, rounds / 3));
    for (const BudgetCase& b : budget_cases) {
      set_entry("find_entry", b.pattern);
      std::vector<double> cpu, wall;
      for (int i = 0; i < std::max(3, rounds / 3); ++i) {
        editor.call({"delete", "1.0", "end"});
        editor.call({"insert", "1.0", *b.text});
        win._cancel_all_scheduled_highlights();
        ip.pump_until([&] { return !mirror_catching_up(win, editor); }, 60000);
        boxes.clear();
        double c0 = 0, t = 0;
        {
          std::optional<corvane_test::BusyLoopOnOurCpu> busy;
          if (b.busy) busy.emplace();
          c0 = cpu_ms();
          auto t0 = Clock::now();
          click("replace_all");
          t = ms_since(t0);
          c0 = cpu_ms() - c0;
        }
        cpu.push_back(c0);
        wall.push_back(t);
        const auto shown = boxes.calls_of("tk_messageBox");
        const std::string after = editor.call({"get", "1.0", "end-1c"});
        const bool ok = b.message ? shown.size() == 1 && shown[0].option("-message") == b.message &&
                                        after == *b.text
                                  : shown.empty() && after == replaced;
        if (!ok) ++budget_failures;
      }
      bench::print_spread((std::string(b.name) + ", CPU").c_str(), bench::spread(cpu), "ms");
      bench::print_spread((std::string(b.name) + ", wall").c_str(), bench::spread(wall), "ms");
      if (b.message) runaway_cpu_median = bench::spread(cpu).median;
    }
    win._cancel_all_scheduled_highlights();
  }
  if (budget_only) {
    bench::target("search_budget_wrong_outcomes", budget_failures, 0, "runs");
    bench::target("search_budget_runaway_cpu", runaway_cpu_median, 1500, "ms");
    return 0;
  }

  // Replace All and its undo on 100,000 lines, with the highlighting that follows.
  editor.call({"delete", "1.0", "end"});
  editor.call({"insert", "1.0", big_model(100000)});
  editor.call({"edit", "reset"});
  win.highlight(editor);
  ip.pump_until([&] { return colouring_done(win, editor); }, 120000);
  set_regex(false);
  set_entry("find_entry", "xv");
  set_entry("replace_entry", "yw");
  const std::string original = editor.call({"get", "1.0", "end-1c"});
  bench::StallMeter meter(ip);
  std::vector<double> replace_ms, replace_after, undo_ms, undo_after, write_ref, plain_ref,
      plain_click, plain_undo;
  long boundaries = 0;
  int undo_ok = 1;
  // What a user meets: the view at the top of the text and the lines in it coloured.
  std::string view_before = "?";
  auto view_coloured = [&] {
    const long top = std::stol(editor.call({"index", "@0,0"}));
    const std::string height = ip.call({"winfo", "height", editor.path()});
    const long bottom = std::stol(editor.call({"index", "@0," + height}));
    bool coloured = true;
    for (long l = top; l <= bottom; ++l)
      if (editor.call({"tag", "names", std::to_string(l) + ".2"}).empty()) coloured = false;
    return "lines " + std::to_string(top) + "-" + std::to_string(bottom) + " in view" +
           (coloured ? ", coloured" : ", NOT all coloured");
  };
  const int replace_rounds = std::max(3, rounds / 3);
  auto settle = [&] { ip.pump_until([&] { return highlighting_settled(win, editor); }, 120000); };
  for (int i = 0; i < replace_rounds; ++i) {
    // The view back at the top (an undo leaves it at the caret, at the end), its lines
    // coloured and those far from it cleared.
    editor.call({"mark", "set", "insert", "1.0"});
    editor.call({"yview", "moveto", 0});
    settle();
    boundaries = tag_boundaries(editor);
    view_before = view_coloured();
    double click_ms = 0;
    meter.measure(
        [&] {
          auto t0 = Clock::now();
          click("replace_all");
          click_ms = ms_since(t0);
        },
        [&] { return highlighting_settled(win, editor); });
    replace_ms.push_back(click_ms);
    replace_after.push_back(meter.after_ms());
    const std::string replaced = editor.call({"get", "1.0", "end-1c"});
    meter.measure(
        [&] {
          auto t0 = Clock::now();
          win._undo();
          click_ms = ms_since(t0);
        },
        [&] { return highlighting_settled(win, editor); });
    undo_ms.push_back(click_ms);
    undo_after.push_back(meter.after_ms());
    if (editor.call({"get", "1.0", "end-1c"}) != original) undo_ok = 0;
    // References: the widget's own write of the replaced text over the coloured text, and
    // over the same text without colours; each undone again and the colours restored.
    auto t0 = Clock::now();
    editor.call({"replace", "1.0", "end-1c", replaced});
    write_ref.push_back(ms_since(t0));
    editor.call({"edit", "undo"});
    t0 = Clock::now();
    editor.call({"replace", "1.0", "end-1c", replaced});
    plain_ref.push_back(ms_since(t0));
    editor.call({"edit", "undo"});
    // Replace All and its undo on the same text without colours: what the click costs
    // besides Tk's release of the colour boundaries. As in the click above, the search copy
    // has read the undone text at idle first.
    win._cancel_all_scheduled_highlights();
    ip.pump_until([&] { return !mirror_catching_up(win, editor); }, 60000);
    t0 = Clock::now();
    click("replace_all");
    plain_click.push_back(ms_since(t0));
    win._cancel_all_scheduled_highlights();
    t0 = Clock::now();
    win._undo();
    plain_undo.push_back(ms_since(t0));
    if (editor.call({"get", "1.0", "end-1c"}) != original) undo_ok = 0;
    win._cancel_all_scheduled_highlights();
    win.highlight(editor);
    settle();
  }
  std::printf(
      "Replace All of 100,000 hits on 100,000 lines, %d rounds (%ld colour boundaries; before "
      "the click: %s):\n",
      replace_rounds, boundaries, view_before.c_str());
  bench::print_spread("Replace All click", bench::spread(replace_ms), "ms");
  bench::print_spread("longest block afterwards (pass, slices)", bench::spread(replace_after),
                      "ms");
  bench::print_spread("undo", bench::spread(undo_ms), "ms");
  bench::print_spread("longest block after the undo", bench::spread(undo_after), "ms");
  bench::print_spread("reference: Tk's replace of the coloured text", bench::spread(write_ref),
                      "ms");
  bench::print_spread("reference: Tk's replace, no colours", bench::spread(plain_ref), "ms");
  bench::print_spread("Replace All click, no colours", bench::spread(plain_click), "ms");
  bench::print_spread("its undo, no colours", bench::spread(plain_undo), "ms");

  if (!replace_only) paired_patterns(rounds);
  if (!replace_only) paired_scans(rounds);
  if (!replace_only) {
    bench::target("find_next_literal_100k", at_100k[0][0], 10, "ms");
    bench::target("find_next_literal_100k_to_tk_search", at_100k[0][1], 1, "ratio");
    bench::target("find_next_regex_100k", at_100k[1][0], 10, "ms");
    bench::target("find_next_regex_100k_to_tk_search", at_100k[1][1], 1, "ratio");
    bench::target("next_after_next_100k_worst_press", walk_worst, 1, "ms");
  }
  if (!replace_only) {
    bench::target("search_budget_wrong_outcomes", budget_failures, 0, "runs");
    bench::target("search_budget_runaway_cpu", runaway_cpu_median, 1500, "ms");
  }
  bench::target("replace_all_100k", bench::spread(replace_ms).median, 200, "ms");
  bench::target("replace_all_100k_longest_block_after", bench::spread(replace_after).max, 50, "ms");
  bench::target("replace_all_100k_undo_longest_block_after", bench::spread(undo_after).max, 50,
                "ms");
  std::printf("TARGET replace_all_undo_steps %d 1 steps %s\n", undo_ok, undo_ok ? "PASS" : "FAIL");
  return 0;
}
