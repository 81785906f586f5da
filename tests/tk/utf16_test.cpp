// Text read from and written to Tcl in UTF-16: the same units Tk counts, whichever way the
// text entered Tcl, and the same text back out as UTF-8.
#include <gtest/gtest.h>

#include "tk/interp.hpp"
#include "tk/widget.hpp"

namespace {

TEST(TkUtf16, UnitsMatchTkCountsAndRoundTrip) {
  tk::Interp ip;
  tk::Widget text = tk::make(ip, "text", ".t");
  struct Case {
    std::string utf8;
    std::u16string units;
  };
  const Case cases[] = {
      {"plain [exit] $x {", u"plain [exit] $x {"},
      {std::string("nul\0in", 6), std::u16string(u"nul\0in", 6)},
      {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00e9 \u20ac"},
      {"a\xF0\x9F\x98\x80"
       "b\n\xF0\x9F\x98\x80",
       u"a\U0001F600b\n\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // In through UTF-8: the units read back are Tk's characters.
    text.call({"delete", "1.0", "end"});
    text.call({"insert", "1.0", c.utf8});
    std::u16string read = tk::to_utf16(text.call_obj({"get", "1.0", "end-1c"}));
    EXPECT_EQ(read, c.units);
    EXPECT_EQ(text.call({"count", "-chars", "1.0", "end-1c"}), std::to_string(c.units.size()));
    // In through UTF-16: the same text comes out as UTF-8 and as units.
    text.call({"delete", "1.0", "end"});
    text.call({"insert", "1.0", tk::from_utf16(c.units)});
    EXPECT_EQ(text.call({"get", "1.0", "end-1c"}), c.utf8);
    EXPECT_EQ(tk::to_utf16(text.call_obj({"get", "1.0", "end-1c"})), c.units);
  }
  // Bytes that start no sequence and a lone surrogate survive as single units.
  std::u16string lone = u"x";
  lone.push_back(static_cast<char16_t>(0xD800));
  lone += u"y";
  EXPECT_EQ(tk::to_utf16(tk::from_utf16(lone)), lone);
}

}  // namespace
