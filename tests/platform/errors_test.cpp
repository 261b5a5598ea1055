/*
 * Tests message formatting and the start-up error report. Format fills %s placeholders in order.
 * An Exception records the address of the code that raised it, and StartUpErrorReport prints that
 * address in hex after the class and module names.
 */
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brelinde {
namespace {

TEST(Format, FillsPlaceholdersInOrder) {
  EXPECT_EQ(Format(msg::kInvalidInteger, "abc"), "'abc' ist kein gültiger Integerwert");
  EXPECT_EQ(Format(msg::kJpegError, 42), "JPEG-Fehler #42");
  EXPECT_EQ(Format(msg::kFileCreateError, {"/x/y", "No such file"}),
            "Datei \"/x/y\" kann nicht erstellt werden. No such file");
  // A % that is not followed by s is kept, and placeholders beyond the values given stay as %s.
  EXPECT_EQ(Format("100% %s", "sicher"), "100% sicher");
  EXPECT_EQ(Format("%s und %s", {"eins"}), "eins und %s");
}

// Two separate noinline raisers, so each throw site has an address of its own to compare.
[[gnu::noinline]] void RaiseHere(const char* text) { throw EConvertError(text); }
[[gnu::noinline]] void RaiseThere(const char* text) { throw EInOutError(text); }

const void* AddressOf(void (*raise)(const char*)) {
  try {
    raise("x");
  } catch (const Exception& e) {
    return e.Address();
  }
  // Reached only if raise returns without throwing.
  return nullptr;
}

TEST(StartUpErrorReport, NamesClassModuleAndTheRaisingCodeThenTheMessage) {
  // The address is the raising code's, not the error class's constructor, which all share.
  const void* here = AddressOf(RaiseHere);
  EXPECT_EQ(AddressOf(RaiseHere), here);
  EXPECT_NE(AddressOf(RaiseThere), here);

  try {
    RaiseHere("'abc' ist kein gültiger Integerwert");
  } catch (const EConvertError& e) {
    const std::string address = CodeAddressText(e.Address());
    // The address is upper-case hex digits, at least eight of them.
    EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
    EXPECT_GE(address.size(), 8u);
    EXPECT_EQ(StartUpErrorReport(e, "brelinde"), "Exception EConvertError in Modul brelinde bei " +
                                                     address +
                                                     ".\n'abc' ist kein gültiger Integerwert");
  }
  // An error that names no code, or code in no file of the program: no address.
  EXPECT_EQ(StartUpErrorReport(Exception("kein Speicher", nullptr), "brelinde"),
            "Exception Exception in Modul brelinde.\nkein Speicher");
  // A heap address lies in no file of the program, so the report leaves it out, just as for
  // nullptr.
  const auto heap = std::make_unique<int>(0);
  EXPECT_EQ(StartUpErrorReport(Exception("kein Speicher", heap.get()), "brelinde"),
            "Exception Exception in Modul brelinde.\nkein Speicher");
}

}  // namespace
}  // namespace brelinde
