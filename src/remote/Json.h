// A small strict JSON reader for the remote's request bodies, and the
// escaping its answers need. Bodies are a few hundred bytes from a phone:
// the reader takes RFC 8259 JSON whole (objects, arrays, strings, numbers,
// true, false, null) and refuses anything else, with nesting kept shallow
// and duplicate keys refused, so that one body never means two things.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonMember;

struct JsonValue {
  enum Kind : uint8_t { Null, Bool, Number, String, Array, Object };
  Kind kind = Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // String: UTF-8
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in the order of the text

  // Object member by key, null when absent (or not an object).
  const JsonValue* find(std::string_view key) const;
  // The number as an int when it is a whole number in [lo, hi].
  bool asInt(int lo, int hi, int& out) const;
};

// One member of an object: its key and its value.
struct JsonMember {
  std::string first;
  JsonValue second;
};

constexpr int kJsonMaxDepth = 8;

// Parses the whole text as one value; false with a short English reason
// when it is not strict JSON.
bool parseJson(std::string_view text, JsonValue& out, std::string* why = nullptr);

// text (UTF-8) as a JSON string literal, quotes included.
std::string jsonQuote(std::string_view text);
