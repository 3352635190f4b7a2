// The strict reader of the remote's request bodies: what it takes, what it
// refuses, and the values it gives.
#include <gtest/gtest.h>

#include "remote/Json.h"

namespace {

TEST(Json, ReadsTheBodiesThePageSends) {
  JsonValue v;
  ASSERT_TRUE(parseJson(R"( {"number": 12, "drawn": true, "name": "Fl\u00fbte \"4\"", "x": null,
                             "list": [1, -2.5e1, {}], "e": "\ud834\udd1e"} )", v));
  int n = 0;
  ASSERT_TRUE(v.find("number")->asInt(0, 100, n));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(v.find("drawn")->boolean);
  EXPECT_EQ(v.find("name")->text, "Fl\xC3\xBBte \"4\"");
  EXPECT_EQ(v.find("x")->kind, JsonValue::Null);
  EXPECT_EQ(v.find("list")->items.size(), 3u);
  EXPECT_EQ(v.find("list")->items[1].number, -25.0);
  EXPECT_EQ(v.find("e")->text, "\xF0\x9D\x84\x9E");
  // A missing member gives a null pointer, so code that dereferences find() directly relies on the
  // member being there.
  EXPECT_EQ(v.find("absent"), nullptr);
}

// The value decides, not the spelling: 5.0 counts as 5, and 1e2 is 100, the upper bound, which is
// included. 1e300 parses as a number, so its refusal has to come from asInt.
TEST(Json, AsIntTakesOnlyWholeNumbersInRange) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"5", true}, {"5.0", true}, {"5.5", false}, {"-1", false}, {"101", false}, {"\"5\"", false},
               {"true", false}, {"1e2", true}, {"1e300", false}};
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(parseJson(c.text, v)) << c.text;
    int n = 0;
    EXPECT_EQ(v.asInt(0, 100, n), c.ok) << c.text;
  }
}

TEST(Json, RefusesWhatIsNotStrictJson) {
  // Besides bad syntax, the list holds lone surrogates, broken UTF-8 (cut short, overlong, an
  // encoded surrogate, beyond U+10FFFF), a repeated key, deep nesting and a number too large for a
  // double.
  const char* refused[] = {
      "",             "{",          "{\"a\":1,}",        "[1,]",          "{'a':1}",      "{a:1}",
      "01",           "1.",         ".5",                "+1",            "-",            "1e",
      "NaN",          "Infinity",   "tru",               "nul",           "\"\\x41\"",    "\"a\nb\"",
      "\"\\ud800\"",  "\"\\udc00\"", "\"\\ud800\\u0041\"", "\"\xC3\"",      "\"\xC0\xAF\"", "\"\xED\xA0\x80\"",
      "\"\xF5\x80\x80\x80\"", "{\"a\":1}x", "{} {}", "{\"a\":1,\"a\":2}", "[[[[[[[[[1]]]]]]]]]", "1e999",
      "\"unterminated",
  };
  for (const char* text : refused) {
    JsonValue v;
    // Declared afresh for each text, so a reason left by the previous one cannot satisfy the
    // check.
    std::string why;
    EXPECT_FALSE(parseJson(text, v, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(Json, QuotesWhatTheAnswersCarry) {
  EXPECT_EQ(jsonQuote("Bourdon \"8\" \\ \n\x01 Flûte"), "\"Bourdon \\\"8\\\" \\\\ \\u000a\\u0001 Flûte\"");
}

}  // namespace
