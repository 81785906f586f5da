// Searches whose patterns hold a backtracking verb, a call of the whole pattern or leading
// option items, against the plain pattern on the same search. Each pair is Replace All by a
// plain pattern and by one that holds a verb or a call changing nothing of its matches, on the
// same text, the legs alternating in order, timed in the CPU time of the search, which is what
// the window waits for. The ratio is verb / plain, per pair. Cases: one hit at the end of
// 100,000 lines of "cost x1 y2 z3;" by `(\w+\s*)+;$`, where every start position backtracks;
// 300,000 hits of nested parentheses; and the runaway `(a+)+$` over 20,000 a's and a "!",
// ended by the engine's limit for one start position. Then leading options, which stay as
// typed: `(*NO_JIT)(*CRLF)(\w+\s*)+;$` (and with (*ANY), (*ANYCRLF), (*LIMIT_MATCH=100000))
// over 16,000, 32,000 and 100,000 lines of "cost x1 y2 z3;", and `(*NO_START_OPT)[a-z]*x` over
// 1,000,000 letters without an "x", each paired with the pattern without its options; each
// completes as the plain pattern does, or, where the engine's interpreter or its run of the
// repeat from every position takes longer than the budget, is refused, and stays under the
// runaway's time: the CPU time until `(\w+\s*)+;$` over 100,000 lines of six words is
// refused, timed as a third leg in the case's own rounds (the budget and what it takes to see
// it spent), with a tenth more for the step from the last reading of the clock.
// Then lookaheads whose repeat reads to the end of the line from every start position, work the
// engine's match limit does not count: `(?=[a-z]*[01])`, possessive, and behind (*NO_JIT) and
// (*NO_START_OPT), over one line of 160,000 letters without a digit and over three lines of
// 100,000, each paired with the plain `[a-z]*[01]` on the same text, and repeats in front of
// such a lookahead (`\w*?(?=..)`, `[a-z]{0,15}?(?=..)`, `(\w*?)(?=[a-z]*+[01])`,
// `[a-z]*(?=..)`); each must end within the larger of 3x the plain pattern's time and the
// runaway's time, the plain pattern leaving the text as it was and the lookahead refused or
// finding the same. Then `\w+[^\n]++;` over a line of 112,000 letters ending in ";", which
// one start position takes seconds over: the CPU time until refused, at most 3 s, the same
// pattern over the line without the ";" leaving it as it was. Then the runaway shapes whatever
// leads their repeat (`(\w+)[^\n]++;`, `x?\w+[^\n]++;`, `x|\w+[^\n]++;`, `\w+[^\n]++;`, and
// `(?=\w*\d)`) over lines of 112,000, 300,000 and 500,000 letters: the worst CPU time of a few
// rounds until refused, at most 2 s each. Left out: the dialog and the text
// widget around the search, the same for both legs (bench_find_replace times them). Run:
// build/bench_counted_search [rounds] (default 7). Ends with one "TARGET <name> <measured> <limit>
// <unit> PASS|FAIL" line per target: the outcomes as described, the verb cases' median ratio, each
// leading-option case's median against the runaway's time, and each lookahead case's median against
// its limit, and the time to the box of the line ending in ";".
#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "bench/figures.hpp"
#include "find/text_search.hpp"

namespace {

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

find::Text repeated(find::TextView line, int times) {
  find::Text out;
  for (int i = 0; i < times; ++i) out.append(line);
  return out;
}

struct Leg {
  const char16_t* pattern;
  double ms = 0;
  std::string outcome;
};

// Replace All by "[\g<0>]": its CPU time, and the result's size or the refusal.
void run(Leg& leg, const find::Text& text) {
  double t0 = cpu_ms();
  try {
    find::Text out =
        find::replace_all(text, leg.pattern, u"[\\g<0>]", find::SearchMode{true, true});
    leg.outcome = std::to_string(out.size());
  } catch (const find::SearchBudgetError&) {
    leg.outcome = "refused";
  }
  leg.ms = cpu_ms() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
  find::Text one_hit = repeated(u"cost x1 y2 z3;\n", 100000);
  one_hit.pop_back();
  const find::Text nested = repeated(u"s(x(i)) + t(y) <= (1);\n", 100000);
  const find::Text runaway = find::Text(20000, u'a') + u"!";
  struct Case {
    const char* name;
    const find::Text* text;
    const char16_t* plain;
    const char16_t* counted;
    double limit;  // of the median ratio
  };
  const find::Text lines_16k = repeated(u"cost x1 y2 z3;\n", 16000).substr(0, 16000 * 15 - 1);
  const find::Text lines_32k = repeated(u"cost x1 y2 z3;\n", 32000).substr(0, 32000 * 15 - 1);
  const find::Text& lines_100k = one_hit;
  const find::Text letters(1000000, u'a');
  const find::Text six_words = repeated(u"cost x1 y2 z3 w4 v5;\n", 100000) + u"end";
  find::Text letters_160k;
  for (int i = 0; i < 160000; ++i) letters_160k += static_cast<char16_t>(u'a' + i * 7 % 26);
  const find::Text letters_100k = letters_160k.substr(0, 100000);
  const find::Text three_lines = letters_100k + u"\n" + letters_100k + u"\n" + letters_100k;
  const Case cases[] = {
      {"counted_one_hit_100k", &one_hit, u"(\\w+\\s*)+;$", u"(\\w+\\s*)+;$(*PRUNE)", 1.5},
      {"counted_nested_300k_hits", &nested, u"\\((?:[^()]++|\\((?:[^()]++|\\([^()]*+\\))*\\))*\\)",
       u"\\((?:[^()]++|(?R))*\\)", 1.5},
      {"counted_runaway", &runaway, u"(a+)+$", u"(a+)+$|(*FAIL)", 1.5},
      {"no_jit_crlf_runaway", &six_words, u"(\\w+\\s*)+;$", u"(*NO_JIT)(*CRLF)(\\w+\\s*)+;$", 1.5},
      {"no_jit_crlf_16k", &lines_16k, u"(\\w+\\s*)+;$", u"(*NO_JIT)(*CRLF)(\\w+\\s*)+;$", 1.5},
      {"no_jit_crlf_32k", &lines_32k, u"(\\w+\\s*)+;$", u"(*NO_JIT)(*CRLF)(\\w+\\s*)+;$", 1.5},
      {"no_jit_crlf_100k", &lines_100k, u"(\\w+\\s*)+;$", u"(*NO_JIT)(*CRLF)(\\w+\\s*)+;$", 1.5},
      {"no_jit_any_100k", &lines_100k, u"(\\w+\\s*)+;$", u"(*NO_JIT)(*ANY)(\\w+\\s*)+;$", 1.5},
      {"no_jit_anycrlf_100k", &lines_100k, u"(\\w+\\s*)+;$", u"(*NO_JIT)(*ANYCRLF)(\\w+\\s*)+;$",
       1.5},
      {"no_jit_limit_match_100k", &lines_100k, u"(\\w+\\s*)+;$",
       u"(*NO_JIT)(*LIMIT_MATCH=100000)(\\w+\\s*)+;$", 1.5},
      {"no_start_opt_1m_letters", &letters, u"[a-z]*x", u"(*NO_START_OPT)[a-z]*x", 1.5},
      {"lookahead_160k_line", &letters_160k, u"[a-z]*[01]", u"(?=[a-z]*[01])", 0},
      {"lookahead_possessive_160k_line", &letters_160k, u"[a-z]*[01]", u"(?=[a-z]*+[01])", 0},
      {"lookahead_no_jit_160k_line", &letters_160k, u"[a-z]*[01]", u"(*NO_JIT)(?=[a-z]*[01])", 0},
      {"lookahead_no_start_opt_160k_line", &letters_160k, u"[a-z]*[01]",
       u"(*NO_START_OPT)(?=[a-z]*[01])", 0},
      {"lookahead_3x100k_lines", &three_lines, u"[a-z]*[01]", u"(?=[a-z]*[01])", 0},
      {"lookahead_possessive_3x100k_lines", &three_lines, u"[a-z]*[01]", u"(?=[a-z]*+[01])", 0},
      {"lookahead_no_jit_3x100k_lines", &three_lines, u"[a-z]*[01]", u"(*NO_JIT)(?=[a-z]*[01])", 0},
      {"lookahead_no_start_opt_3x100k_lines", &three_lines, u"[a-z]*[01]",
       u"(*NO_START_OPT)(?=[a-z]*[01])", 0},
      {"lazy_lookahead_160k_line", &letters_160k, u"[a-z]*[01]", u"\\w*?(?=[a-z]*[01])", 0},
      {"lazy_lookahead_3x100k_lines", &three_lines, u"[a-z]*[01]", u"\\w*?(?=[a-z]*[01])", 0},
      {"bounded_lazy_lookahead_160k_line", &letters_160k, u"[a-z]*[01]",
       u"[a-z]{0,15}?(?=[a-z]*[01])", 0},
      {"grouped_lazy_lookahead_160k_line", &letters_160k, u"[a-z]*[01]", u"(\\w*?)(?=[a-z]*+[01])",
       0},
      {"greedy_lookahead_3x100k_lines", &three_lines, u"[a-z]*[01]", u"[a-z]*(?=[a-z]*[01])", 0},
  };
  // Cases from here on are the lookaheads, held to max(3x plain, the runaway's refusal time).
  const size_t first_lookahead_case = 11;
  // Cases from here on are valid searches behind leading options, held to the plain limit too.
  const size_t first_option_case = 4;
  std::printf("counted_search: %d paired rounds; ratio = counted / plain, per pair\n", rounds);
  bool same_outcomes = true;
  std::vector<double> medians, option_ms, plain_medians, limit_medians;
  double plain_limit_ms = 0;  // the plain pattern's median CPU time until refused
  for (const Case& c : cases) {
    // A leading-option case is held to the plain pattern's limit timed in its own rounds, a
    // third leg, as the machine's speed drifts between cases.
    const ptrdiff_t index = &c - cases;
    const bool held_to_limit = index >= static_cast<ptrdiff_t>(first_option_case) &&
                               index < static_cast<ptrdiff_t>(first_lookahead_case);
    std::vector<double> plain_ms, counted_ms, ratio, limit_ms;
    for (int i = 0; i < rounds; ++i) {
      Leg plain{c.plain, 0, {}}, counted{c.counted, 0, {}}, limit{u"(\\w+\\s*)+;$", 0, {}};
      if (held_to_limit && i % 2 == 0) run(limit, six_words);
      if (i % 2 == 0) {
        run(plain, *c.text);
        run(counted, *c.text);
      } else {
        run(counted, *c.text);
        run(plain, *c.text);
      }
      if (held_to_limit && i % 2 == 1) run(limit, six_words);
      if (held_to_limit) {
        limit_ms.push_back(limit.ms);
        if (limit.outcome != "refused") {
          std::printf("  %s: the plain limit's leg was not refused\n", c.name);
          same_outcomes = false;
        }
      }
      // A lookahead case's plain pattern finds nothing and leaves the text as it was; the
      // lookahead is refused or finds the same.
      const bool lookahead = index >= static_cast<ptrdiff_t>(first_lookahead_case);
      if (lookahead ? plain.outcome != std::to_string(c.text->size()) ||
                          (counted.outcome != "refused" && counted.outcome != plain.outcome)
                    : plain.outcome != counted.outcome &&
                          !(held_to_limit && counted.outcome == "refused")) {
        std::printf("  %s: plain gave %s, counted %s\n", c.name, plain.outcome.c_str(),
                    counted.outcome.c_str());
        same_outcomes = false;
      }
      plain_ms.push_back(plain.ms);
      counted_ms.push_back(counted.ms);
      ratio.push_back(counted.ms / plain.ms);
    }
    std::printf("%s\n", c.name);
    bench::print_spread("plain, CPU", bench::spread(plain_ms), "ms");
    bench::print_spread("counted, CPU", bench::spread(counted_ms), "ms");
    bench::print_spread("ratio", bench::spread(ratio), "");
    if (held_to_limit) bench::print_spread("plain limit, CPU", bench::spread(limit_ms), "ms");
    limit_medians.push_back(held_to_limit ? bench::spread(limit_ms).median : 0);
    medians.push_back(bench::spread(ratio).median);
    option_ms.push_back(bench::spread(counted_ms).median);
    plain_medians.push_back(bench::spread(plain_ms).median);
    if (c.text == &six_words) plain_limit_ms = bench::spread(plain_ms).median;
  }
  // One start position that rereads the line: `\w+[^\n]++;` over a line of 112,000 letters
  // that ends in ";" (the engine alone some 7 s), its CPU time until refused, in rounds
  // alternating with the same pattern over the line without the ";", which the engine refuses
  // at once and the search leaves as it was.
  find::Text letters_112k;
  for (int i = 0; i < 112000; ++i) letters_112k += static_cast<char16_t>(u'e' + i * 7 % 20);
  const find::Text ending_in_semicolon = letters_112k + u";";
  std::vector<double> box_ms, quick_ms;
  for (int i = 0; i < std::min(rounds, 5); ++i) {
    Leg box{u"\\w+[^\\n]++;", 0, {}}, quick{u"\\w+[^\\n]++;", 0, {}};
    if (i % 2 == 0) run(quick, letters_112k);
    run(box, ending_in_semicolon);
    if (i % 2 == 1) run(quick, letters_112k);
    if (box.outcome != "refused" || quick.outcome != std::to_string(letters_112k.size())) {
      std::printf("  rescan_after_repeat: gave %s, without the \";\" %s\n", box.outcome.c_str(),
                  quick.outcome.c_str());
      same_outcomes = false;
    }
    box_ms.push_back(box.ms);
    quick_ms.push_back(quick.ms);
  }
  std::printf("rescan_after_repeat_112k_line\n");
  bench::print_spread("to the box, CPU", bench::spread(box_ms), "ms");
  bench::print_spread("without the \";\", CPU", bench::spread(quick_ms), "ms");
  // The runaway shapes, whatever leads the repeat: lines of 112,000, 300,000 and 500,000
  // characters ending in ";" (and the lookahead over the line without one), the CPU time of
  // Replace All until refused, held to 2 s.
  struct Runaway {
    const char* name;
    const char16_t* pattern;
    bool semicolon;
  };
  const Runaway runaways[] = {{"group_rest", u"(\\w+)[^\\n]++;", true},
                              {"optional_rest", u"x?\\w+[^\\n]++;", true},
                              {"alternative_rest", u"x|\\w+[^\\n]++;", true},
                              {"alternative_rest_no_semicolon", u"x|\\w+[^\\n]++;", false},
                              {"word_rest", u"\\w+[^\\n]++;", true},
                              {"lookahead_word_digit", u"(?=\\w*\\d)", false}};
  find::Text letters_500k;
  for (int i = 0; i < 500000; ++i) letters_500k += static_cast<char16_t>(u'a' + i * 7 % 26);
  std::vector<std::pair<std::string, double>> runaway_targets;
  for (const Runaway& r : runaways) {
    for (size_t length : {size_t{112000}, size_t{300000}, size_t{500000}}) {
      const find::Text line =
          r.semicolon ? letters_500k.substr(0, length - 1) + u";" : letters_500k.substr(0, length);
      std::vector<double> ms;
      for (int i = 0; i < std::min(rounds, 3); ++i) {
        Leg leg{r.pattern, 0, {}};
        run(leg, line);
        if (leg.outcome != "refused") {
          std::printf("  %s over %zu: gave %s\n", r.name, length, leg.outcome.c_str());
          same_outcomes = false;
        }
        ms.push_back(leg.ms);
      }
      const std::string name = std::string(r.name) + "_" + std::to_string(length / 1000) + "k";
      std::printf("%s\n", name.c_str());
      bench::print_spread("to the box, CPU", bench::spread(ms), "ms");
      runaway_targets.push_back({name + "_to_box", bench::spread(ms).max});
    }
  }
  bench::target("counted_same_outcomes", same_outcomes ? 0 : 1, 0, "cases");
  for (const auto& [name, ms] : runaway_targets) bench::target(name.c_str(), ms, 2000, "ms");
  bench::target("rescan_after_repeat_112k_line_to_box", bench::spread(box_ms).median, 3000, "ms");
  for (size_t i = 0; i < first_option_case; ++i)
    bench::target((std::string(cases[i].name) + "_to_plain").c_str(), medians[i], cases[i].limit,
                  "ratio");
  for (size_t i = first_option_case; i < first_lookahead_case; ++i)
    bench::target((std::string(cases[i].name) + "_within_runaway_time").c_str(), option_ms[i],
                  1.1 * limit_medians[i], "ms");
  for (size_t i = first_lookahead_case; i < option_ms.size(); ++i)
    bench::target((std::string(cases[i].name) + "_within_plain_or_runaway").c_str(), option_ms[i],
                  std::max(3 * plain_medians[i], 1.1 * plain_limit_ms), "ms");
  return same_outcomes ? 0 : 1;
}
