/*
 * Draws the small mixed-integer models of the differential tests and writes each one as RIR text.
 * random_model either hands a non-mixed family to unit_model or builds the model itself. It keeps
 * an anchor point, one value per column, and places each row's bounds relative to that row's value
 * at the anchor, so most rows hold there and some do not. model_text then prints the model, and
 * exact_number spells every bound and coefficient so that it reads back as the same double.
 */
#include "random_models.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "seeded_draw.hpp"
#include "unit_families.hpp"

namespace core_test {
namespace {

double sign(Draw& d) {
  return d.chance(50) ? 1.0 : -1.0;
}

double ordinary(Draw& d) {
  static const std::vector<double> magnitudes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0.5, 1.5, 2.5, 0.25};
  return d.pick(magnitudes);
}

// 1e4 to 1e18 (or the draw's cap), with a few mantissas that appear in real models.
double big(Draw& d) {
  static const std::vector<double> mantissas = {1, 1, 2.5, 3, 9};
  return d.pick(mantissas) * std::pow(10.0, d.between(4, d.max_exponent));
}

// A coefficient is usually a small ordinary magnitude, sometimes a big one, with either sign.
double coefficient(Draw& d) {
  return sign(d) * (d.chance(30) ? big(d) : ordinary(d));
}

// How far a row's bound sits from its value at the anchor point: on it, a little off, or a big
// amount off.
double offset(Draw& d) {
  // The ten kinds split 4, 4 and 2: zero, an ordinary magnitude times a factor from between(1, 4),
  // or a big number.
  const int kind = d.between(0, 9);
  if (kind < 4) return 0;
  if (kind < 8) return ordinary(d) * d.between(1, 4);
  return big(d);
}

Family family_named(const std::string& name) {
  static const std::vector<std::pair<std::string, Family>> names = {
      {"mixed", Family::mixed},
      {"units", Family::units},
      {"racks", Family::racks},
      {"knapsacks", Family::knapsacks},
      {"covering", Family::covering}};
  for (const auto& [known, family] : names)
    if (name == known) return family;
  // An unknown name throws std::invalid_argument, as read_draw_options promises its callers.
  throw std::invalid_argument("no family of models is named " + name);
}

std::string term_text(double coef, const std::string& name, bool first) {
  // The first term has no leading " + ", and a negative first term gets a bare "-"; terms_text
  // marks a term as first while its output is still empty.
  std::string sign_text = coef < 0 ? (first ? "-" : " - ") : (first ? "" : " + ");
  return sign_text + exact_number(std::fabs(coef)) + "*" + name;
}

std::string terms_text(const SmallModel& m, const std::vector<SmallTerm>& terms) {
  std::string out;
  for (const SmallTerm& t : terms) out += term_text(t.coef, m.cols[t.col].name, out.empty());
  return out;
}

}  // namespace

std::string exact_number(double v) {
  char text[40];
  // The loop tries 1, 2 and more significant digits until strtod returns v exactly; 17 digits are
  // enough for any finite double. For example, 1e16 is done at one digit as "1e+16".
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

std::string model_text(const SmallModel& m) {
  std::string out;
  for (const SmallColumn& c : m.cols) {
    out += "dvar ";
    // Integer 0..1 becomes boolean, 0..infinity becomes int+ or float+, and two infinite bounds
    // give a free column. Any other column is printed with an explicit "in lb..ub".
    if (c.integer && c.lb == 0 && c.ub == 1)
      out += "boolean " + c.name;
    else if (c.lb == 0 && std::isinf(c.ub))
      out += std::string(c.integer ? "int+ " : "float+ ") + c.name;
    else if (std::isinf(c.lb) && std::isinf(c.ub))
      out += std::string(c.integer ? "int " : "float ") + c.name;
    else
      out += std::string(c.integer ? "int " : "float ") + c.name + " in " + exact_number(c.lb) +
             ".." + exact_number(c.ub);
    out += ";\n";
  }
  // The padding columns are declared after the model's own columns, so the columns of `cols` keep
  // their places.
  if (m.pad > 0) out += "dvar float pad[1.." + std::to_string(m.pad) + "] in 0..1;\n";
  std::vector<SmallTerm> objective;
  for (size_t j = 0; j < m.cols.size(); ++j)
    if (m.obj[j] != 0) objective.push_back({static_cast<int>(j), m.obj[j]});
  out += std::string(m.maximize ? "maximize " : "minimize ") +
         (objective.empty() ? "0" : terms_text(m, objective)) + ";\nsubject to {\n";
  if (m.pad > 0 && m.pad_in_row)
    out += "  padding: sum(i in 1.." + std::to_string(m.pad) +
           ") pad[i] <= " + std::to_string(m.pad) + ";\n";
  for (const SmallRow& r : m.rows) {
    out += "  " + r.name + ": ";
    const std::string terms = terms_text(m, r.terms);
    // Equality is checked first, so a row with lb == ub is never printed as a range.
    if (r.lb == r.ub)
      out += terms + " == " + exact_number(r.ub);
    else if (std::isinf(r.lb))
      out += terms + " <= " + exact_number(r.ub);
    else if (std::isinf(r.ub))
      out += terms + " >= " + exact_number(r.lb);
    else
      out += exact_number(r.lb) + " <= " + terms + " <= " + exact_number(r.ub);
    out += ";\n";
  }
  return out + "}\n";
}

SmallModel random_model(std::uint64_t seed, const DrawOptions& options) {
  if (options.family != Family::mixed)
    return unit_model(seed, options.family, options.pad, options.pad_in_row);
  // The mixed models' big numbers use powers of ten up to max_exponent, clamped to 4..18.
  Draw d(seed, std::clamp(options.max_exponent, 4, 18));
  SmallModel m;
  m.pad = options.pad;
  m.pad_in_row = options.pad_in_row;
  m.maximize = d.chance(50);
  const int nint = d.between(2, 6), ncont = d.between(1, 4), nrows = d.between(2, 6);
  // Integer ranges, kept to a few hundred assignments in all.
  std::vector<double> anchor;
  std::vector<SmallRow> caps;
  long assignments = 1;
  for (int i = 0; i < nint; ++i) {
    SmallColumn c;
    c.integer = true;
    const int kind = d.between(0, 2);
    // The room shrinks as the product of the range sizes grows, which keeps the product within a
    // few hundred. With a product of 1 the room is 6 (399 clamped). With 200 it is 1, and every
    // later integer column is then forced to be binary.
    const int room = std::clamp(static_cast<int>(400 / assignments) - 1, 1, 6);
    if (kind == 0 || room == 1) {
      c.name = "b" + std::to_string(i);
      c.lb = 0;
      c.ub = 1;
    } else if (kind == 1) {
      c.name = "n" + std::to_string(i);
      c.lb = d.between(-4, 2);
      c.ub = c.lb + d.between(1, room);
    } else {
      c.name = "k" + std::to_string(i);
      c.lb = 0;
      c.ub = kNoBound;
      // The cap row's only term is column i. Integer columns are pushed first, so i is that
      // column's index.
      SmallRow cap{
          "cap" + std::to_string(i), {{i, 1}}, -kNoBound, static_cast<double>(d.between(1, room))};
      caps.push_back(cap);
    }
    // For an int+ column, the range used for counting and for the anchor ends at the cap row's
    // bound.
    const double hi = std::isinf(c.ub) ? caps.back().ub : c.ub;
    assignments *= static_cast<long>(hi - c.lb + 1);
    anchor.push_back(d.between(static_cast<int>(c.lb), static_cast<int>(hi)));
    m.cols.push_back(c);
  }
  for (int i = 0; i < ncont; ++i) {
    SmallColumn c;
    const int kind = d.between(0, 2);
    const std::string index = std::to_string(nint + i);
    if (kind == 0) {
      c.name = "y" + index;
      c.lb = 0;
      anchor.push_back(d.between(0, 10) * 0.5);
    } else if (kind == 1) {
      c.name = "z" + index;
      anchor.push_back(d.between(-10, 10) * 0.5);
    } else {
      c.name = "w" + index;
      c.lb = d.between(-5, 5);
      c.ub = d.chance(80) ? c.lb + d.between(1, 20) : c.lb + big(d);
      anchor.push_back(c.lb + d.between(0, 2));
    }
    m.cols.push_back(c);
  }
  const int ncols = nint + ncont;
  for (int r = 0; r < nrows; ++r) {
    SmallRow row;
    row.name = "r" + std::to_string(r);
    std::vector<int> order(ncols);
    for (int j = 0; j < ncols; ++j) order[j] = j;
    // A Fisher-Yates shuffle, so the first nterms entries are distinct columns.
    for (int j = ncols - 1; j > 0; --j) std::swap(order[j], order[d.between(0, j)]);
    const int nterms = std::min(ncols, d.between(1, 4));
    // The sum is taken in long double and rounded only once, to the double that the offsets are
    // added to.
    long double value = 0;
    for (int k = 0; k < nterms; ++k) {
      const double coef = coefficient(d);
      row.terms.push_back({order[k], coef});
      value += static_cast<long double>(coef) * anchor[order[k]];
    }
    const double at = static_cast<double>(value);
    // mostly met at the anchor, sometimes missed
    const double side = d.chance(75) ? 1 : -1;
    const int kind = d.between(0, 19);
    if (kind < 7) {
      row.ub = at + side * offset(d);
    } else if (kind < 14) {
      row.lb = at - side * offset(d);
    } else if (kind < 17) {
      row.lb = row.ub = d.chance(75) ? at : at + sign(d) * offset(d);
    } else {
      row.lb = at - side * offset(d);
      row.ub = d.chance(30) ? row.lb : at + side * offset(d);
      // Both ends are drawn separately, so the swap is what keeps lb <= ub.
      if (row.lb > row.ub) std::swap(row.lb, row.ub);
    }
    m.rows.push_back(row);
  }
  // Cap rows come after the r rows in the model.
  for (SmallRow& cap : caps) m.rows.push_back(cap);
  m.obj.assign(ncols, 0);
  for (int j = 0; j < ncols; ++j)
    if (d.chance(55)) m.obj[j] = sign(d) * (d.chance(5) ? big(d) : ordinary(d));
  // When every cost came out zero, one column gets a positive ordinary cost, so the objective is
  // never empty.
  if (std::all_of(m.obj.begin(), m.obj.end(), [](double c) { return c == 0; }))
    m.obj[d.between(0, ncols - 1)] = ordinary(d);
  return m;
}

DrawOptions read_draw_options(int argc, char** argv, int& first) {
  DrawOptions options;
  // Options are read in flag-value pairs. The first unknown flag stops the loop, and `first` is
  // left pointing at it.
  while (first + 1 < argc) {
    const std::string flag = argv[first];
    if (flag == "--pad" || flag == "--pad-in-row") {
      // Both --pad and --pad-in-row set the count, and the later of the two decides pad_in_row. A
      // negative count becomes 0.
      options.pad = std::max(0, std::atoi(argv[first + 1]));
      options.pad_in_row = flag == "--pad-in-row";
    } else if (flag == "--max-exponent")
      options.max_exponent = std::clamp(std::atoi(argv[first + 1]), 4, 18);
    else if (flag == "--family")
      options.family = family_named(argv[first + 1]);
    else
      break;
    first += 2;
  }
  return options;
}

}  // namespace core_test
