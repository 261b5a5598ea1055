// Case folding touches A-Z only, as the hive's NOCASE collation does.
#include "platform/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>

namespace brelinde {
namespace {

struct Row {
  std::string a, b;
  bool equal;
  bool less;  // a before b
};

TEST(AsciiCaseTest, FoldsOnlyAsciiLetters) {
  const Row rows[] = {
      {"Software\\Kaltvor", "SOFTWARE\\kaltvor", true, false},
      {"Effect", "effect", true, false},
      {"", "", true, false},
      {"ab", "abc", false, true},
      {"Abc", "abd", false, true},
      {"B", "a", false, false},
      // '_' lies between the cases in ASCII: letters sort after it, as folded to lower case.
      {"_", "Z", false, true},
      {"Z", "_", false, false},
      // UTF-8 umlauts are left alone: "Ä" and "ä" stay different names.
      {"\xC3\x84", "\xC3\xA4", false, true},
      {"\xC4", "\xE4", false, true},
      {"x\xC3\x84", "X\xC3\x84", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " | " + row.b);
    EXPECT_EQ(EqualsNoCase(row.a, row.b), row.equal);
    EXPECT_EQ(LessNoCase(row.a, row.b), row.less);
  }
  EXPECT_EQ(AsciiLower("Page-Exit \xC3\x84\xC4 REVEALTRANS(Duration=1)"),
            "page-exit \xC3\x84\xC4 revealtrans(duration=1)");
}

}  // namespace
}  // namespace brelinde
