#include <gtest/gtest.h>

#include <set>

#include "internet/InternetResult.h"

namespace {
TEST(InternetResult, TextsAreTheNamesInOrder) {
  EXPECT_EQ(sizeof(TInternetResult), 1u);
  EXPECT_EQ(InternetResultCount, 36);
  const struct {
    TInternetResult r;
    int value;
    const char* text;
  } cases[] = {
      {iyOK, 0, "iyOK"},
      {iyNotModified, 10, "iyNotModified"},
      {iyProxyAuthenticationRequired, 18, "iyProxyAuthenticationRequired"},
      {iyRequestEntityToLong, 24, "iyRequestEntityToLong"},
      {iyHTTPNotSupported, 32, "iyHTTPNotSupported"},
      {iyProxy, 33, "iyProxy"},
      {iyUnknown, 34, "iyUnknown"},
      {iyFailedTargetFileWrite, 35, "iyFailedTargetFileWrite"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.r), c.value);
    EXPECT_EQ(InternetResultText(c.r), c.text);
  }
  std::set<std::string> texts;
  for (int i = 0; i < InternetResultCount; ++i) texts.insert(InternetResultText(static_cast<TInternetResult>(i)));
  EXPECT_EQ(texts.size(), 36u);
  EXPECT_EQ(InternetResultText(static_cast<TInternetResult>(36)), "");
}

TEST(InternetResult, OnlyThreeCountAsSuccess) {
  for (int i = 0; i < InternetResultCount; ++i) {
    const auto r = static_cast<TInternetResult>(i);
    EXPECT_EQ(IsInternetSuccess(r), r == iyOK || r == iyCreated || r == iyAccepted) << InternetResultText(r);
  }
}

TEST(InternetResult, StatusWithoutEntryIsUnknown) {
  for (long s : {0L, -1L, 100L, 207L, 300L, 307L, 402L, 416L, 506L, 999L}) EXPECT_EQ(InternetResultFromStatus(s), iyUnknown) << s;
  // iyProxy is never produced by the mapping.
  for (long s = 0; s < 1000; ++s) EXPECT_NE(InternetResultFromStatus(s), iyProxy);
}

TEST(InternetResult, ExceptionCarriesCodeAndText) {
  try {
    throw EInternetIndyException(iyNotFound);
  } catch (const EInternetIndyException& e) {
    EXPECT_EQ(e.ResultCode, iyNotFound);
    EXPECT_STREQ(e.what(), "iyNotFound");
  }
}
}  // namespace
