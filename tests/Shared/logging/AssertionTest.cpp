/*
 * Checks that QUOVIX_ASSERT passes silently when its condition holds and otherwise throws
 * EAssertionFailed whose message, File and Line give the file's base name and line.
 */
#include <gtest/gtest.h>

#include "logging/Assertion.h"

TEST(Assertion, FailureRaisesWithMessageFileAndLine) {
  EXPECT_NO_THROW(QUOVIX_ASSERT(1 + 1 == 2));
  int line = 0;
  try {
    // __LINE__ + 1 is the line of the failing assert below, which the exception must report.
    line = __LINE__ + 1;
    QUOVIX_ASSERT(1 + 1 == 3);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(std::string(e.what()), "Assertion fehlgeschlagen (AssertionTest.cpp, Zeile " + std::to_string(line) + ")");
    EXPECT_EQ(e.File(), "AssertionTest.cpp");
    EXPECT_EQ(e.Line(), line);
  }
  try {
    // The directory part is dropped and a literal percent sign in the message must survive
    // unchanged.
    RaiseAssertion("Kanal 100% unbekannt", "src/UnitOrvanoTVGuideApplication.cpp", 126);
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Kanal 100% unbekannt (UnitOrvanoTVGuideApplication.cpp, Zeile 126)");
  }
}
