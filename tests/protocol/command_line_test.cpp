/*
 * Tests how command lines become a run mode and an owner window. ParseCommandLine writes the
 * globals RunMode and ParentWindow from an argument vector whose element 0 is the program.
 * TryStrToInt decides which texts count as integers, SplitCommandLine turns one raw line into such
 * a vector, and RunStartUp combines parsing with the mode callbacks. Because the results live in
 * globals, each test resets RunMode and ParentWindow before parsing. The fake system supplies the
 * foreground window that a bare "/c" takes as its owner.
 */
#include "protocol/CommandLine.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "protocol/ScreenSaver.h"
#include "protocol/StartUp.h"
#include "tests/support/FakeSystem.h"

namespace brelinde {
namespace {

// One table row: the arguments that follow the program name, and the mode and handle the globals
// must hold after parsing them.
struct ParseCase {
  std::vector<std::string> args;  // after the program's own name
  TRunMode mode;
  WindowHandle parent;
};

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {
 protected:
  // The globals survive from one parameter to the next, so each case starts from rmNone and handle
  // 0. The foreground handle 4242 is what the {"/c"} case expects as its owner.
  void SetUp() override {
    RunMode = rmNone;
    ParentWindow = 0;
    fake_->foreground = 4242;
  }
  ScopedFakeSystem fake_;
};

TEST_P(ParseCommandLineTest, GivesModeAndHandle) {
  const ParseCase& c = GetParam();
  // Element 0 is the program name, so the case's first argument lands at index 1, where the parser
  // reads the switch.
  std::vector<std::string> args = {"brelinde"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ParseCommandLine(args);
  EXPECT_EQ(RunMode, c.mode);
  EXPECT_EQ(ParentWindow, c.parent);
}

// Read from the rows: any leading separators are skipped and one letter decides the mode, in
// either case ("/Saver" is still rmSaver). The handle comes after a colon or as the next argument,
// in decimal or hex ("0x10" gives 16, and "$FFFFFFFF" gives -1 as a 32-bit pattern). A bare number
// means preview, no arguments means config with handle 0, and an unknown letter leaves rmNone.
// "/c" alone takes the foreground window, while "/c:0" asks for no owner.
INSTANTIATE_TEST_SUITE_P(
    ScreensaverCommandLines, ParseCommandLineTest,
    ::testing::Values(
        ParseCase{{}, rmConfig, 0}, ParseCase{{"/s"}, rmSaver, 0}, ParseCase{{"/S"}, rmSaver, 0},
        ParseCase{{"-s"}, rmSaver, 0}, ParseCase{{"s"}, rmSaver, 0}, ParseCase{{"//s"}, rmSaver, 0},
        ParseCase{{" /s"}, rmSaver, 0}, ParseCase{{"/Saver"}, rmSaver, 0},
        ParseCase{{"-- s"}, rmSaver, 0}, ParseCase{{"/s", "abc"}, rmSaver, 0},
        ParseCase{{"/p", "1234"}, rmPreview, 1234}, ParseCase{{"/P", "1234"}, rmPreview, 1234},
        ParseCase{{"/p:1234"}, rmPreview, 1234}, ParseCase{{"/l", "1234"}, rmPreview, 1234},
        ParseCase{{"/p", "0x10"}, rmPreview, 16}, ParseCase{{"/p", "$FFFFFFFF"}, rmPreview, -1},
        ParseCase{{"/c"}, rmConfig, 4242}, ParseCase{{"/c", "5678"}, rmConfig, 5678},
        ParseCase{{"/c:5678"}, rmConfig, 5678}, ParseCase{{"/c:0"}, rmConfig, 0},
        ParseCase{{"/a", "1234"}, rmChangePassword, 1234}, ParseCase{{"1234"}, rmPreview, 1234},
        ParseCase{{"-5"}, rmPreview, -5}, ParseCase{{"/x"}, rmNone, 0},
        ParseCase{{"/help"}, rmNone, 0}, ParseCase{{"/d", "99"}, rmNone, 0},
        ParseCase{{"/d", "abc"}, rmNone, 0}, ParseCase{{"/p", "1234", "zzz"}, rmPreview, 1234},
        // Only separators: no mode letter, so the dialog without an owner.
        ParseCase{{"/"}, rmNone, 0}, ParseCase{{"-"}, rmNone, 0}, ParseCase{{"--"}, rmNone, 0},
        ParseCase{{" "}, rmNone, 0}));

// A handle that is not an integer must throw EConvertError with the text quoted as the converter
// saw it. A missing number quotes empty text, and "/c:abc" is quoted upper-cased.
TEST(ParseCommandLineErrors, HandleThatIsNoNumberRaisesTheConversionError) {
  ScopedFakeSystem fake;
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"brelinde", "/p"}, "'' ist kein gültiger Integerwert"},
      {{"brelinde", "/p", "abc"}, "'abc' ist kein gültiger Integerwert"},
      {{"brelinde", "/p:"}, "'' ist kein gültiger Integerwert"},
      {{"brelinde", "/c:abc"}, "'ABC' ist kein gültiger Integerwert"},
      {{"brelinde", "/a", "12x"}, "'12x' ist kein gültiger Integerwert"},
  };
  for (const auto& [args, message] : cases) {
    try {
      ParseCommandLine(args);
      // ADD_FAILURE rather than FAIL, because FAIL returns from the test and would skip the
      // remaining cases.
      ADD_FAILURE() << args[1] << " was accepted";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

// Start-up drops empty arguments before it reads arguments 1 and 2, as the Windows splitting drops
// an empty pair of quotes; and it runs the recovery first, whatever the mode.
TEST(RunStartUp, SkipsEmptyArgumentsAndRecoversFirst) {
  ScopedFakeSystem fake;
  // Empty strings are removed before arguments 1 and 2 are read. This is why {"/p", "", "77"}
  // takes 77 as the handle, and why {""} alone behaves like no arguments at all: config with
  // handle 0.
  const std::vector<ParseCase> cases = {
      {{"", "/s"}, rmSaver, 0},
      {{"/p", "", "77"}, rmPreview, 77},
      {{"", "", "/c:5", ""}, rmConfig, 5},
      {{""}, rmConfig, 0},
  };
  for (const ParseCase& c : cases) {
    RunMode = rmNone;
    ParentWindow = 0;
    std::vector<std::string> calls;
    // Each callback records a name, and report_error records its text. An error report would
    // therefore make the call list differ from the expected two entries.
    StartUpModes modes;
    modes.recover = [&] { calls.push_back("recover"); };
    modes.change_password = [&] { calls.push_back("password"); };
    modes.start_show = [&] { calls.push_back("show"); };
    modes.start_config = [&] { calls.push_back("config"); };
    modes.report_error = [&](const std::string& report) { calls.push_back(report); };
    std::vector<std::string> args = {"brelinde"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(RunStartUp(args, modes), 0);
    // Recovery comes first, then exactly one mode call: "config" for rmConfig, and "show" for both
    // rmSaver and rmPreview.
    EXPECT_EQ(calls, (std::vector<std::string>{"recover", c.mode == rmConfig ? "config" : "show"}));
    EXPECT_EQ(RunMode, c.mode);
    EXPECT_EQ(ParentWindow, c.parent);
  }
}

// TryStrToInt gives nullopt for anything outside the accepted forms. Leading spaces are allowed,
// but trailing spaces and tabs are not. The hex prefixes are $, x, X, 0x and 0X, and a sign may
// come before them ("-$10" is -16). Hex fills 32 bits as a pattern ("$80000000" is INT32_MIN), but
// decimal outside the int32 range is rejected. Leading zeros do not cause overflow.
TEST(IntegerSyntax, AcceptsExactlyTheStatedForms) {
  const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
      {"0", 0},
      {"1234", 1234},
      {"   42", 42},
      {"+7", 7},
      {"-5", -5},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$10", 16},
      {"x1f", 31},
      {"X1F", 31},
      {"0X10", 16},
      {"0x10", 16},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$10", -16},
      {"$100000000", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"12 ", std::nullopt},
      {"1a", std::nullopt},
      {"\t12", std::nullopt},
      {"$G", std::nullopt},
      {"00000000000000000012", 12},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(TryStrToInt(text), expected) << "'" << text << "'";
}

// Spaces and tabs separate arguments, and quotes group text and are dropped. A lone "" yields no
// argument, a quote inside a word joins across the space ("a\"b c\"d" gives "ab cd"), and an
// unclosed quote runs to the end. An empty line gives an empty vector, without even a program
// name.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
  using V = std::vector<std::string>;
  const std::vector<std::pair<std::string, V>> cases = {
      {"brelinde.scr /s", V{"brelinde.scr", "/s"}},
      {"  brelinde.scr \t /p   1234  ", V{"brelinde.scr", "/p", "1234"}},
      {"\"C:\\Program Files\\b.scr\" /c:5", V{"C:\\Program Files\\b.scr", "/c:5"}},
      {"b \" /s\"", V{"b", " /s"}},
      {"b \"\" /s", V{"b", "/s"}},
      {"b a\"b c\"d", V{"b", "ab cd"}},
      {"b \"unterminated arg", V{"b", "unterminated arg"}},
      {"", V{}},
  };
  for (const auto& [raw, expected] : cases) EXPECT_EQ(SplitCommandLine(raw), expected) << raw;
}

}  // namespace
}  // namespace brelinde
