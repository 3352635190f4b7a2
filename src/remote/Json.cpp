/*
 * Turns one JSON text into a tree of JsonValue by recursive descent, and quotes a string for the
 * way back out. parseJson sets a Reader over the text; value looks at the first character of a
 * value and hands over to the matching method, calling itself for what a container holds. The
 * methods share one cursor, at, left just past whatever was consumed, and one error slot, why. A
 * failure ends the parse at once, so nothing rewinds the cursor or clears the half-built tree.
 */
#include "remote/Json.h"

#include <cmath>
#include <cstdlib>

namespace {

struct Reader {
  std::string_view s;
  size_t at = 0;
  // Points at a string literal, so nothing owns or frees it; null until the first failure.
  const char* why = nullptr;

  // Keeps the first reason and always returns false, so a caller refuses and reports in one
  // statement.
  bool fail(const char* reason) {
    if (!why) why = reason;
    return false;
  }
  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  // Compares only as many characters as the word has: "trueish" passes here, and the caller then
  // refuses the "ish". Near the end of the text substr is cut short and simply differs.
  bool literal(std::string_view word) {
    if (s.substr(at, word.size()) != word) return fail("unknown word");
    at += word.size();
    return true;
  }

  // The lead byte carries the length and the top bits, each later byte six more bits: 0xE9 becomes
  // 0xC3 0xA9.
  static void putUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  bool hex4(uint32_t& v) {
    if (at + 4 > s.size()) return fail("short \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s[at++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<uint32_t>(c - 'A' + 10);
      else return fail("bad \\u escape");
    }
    return true;
  }

  // One UTF-8 sequence copied whole; overlong forms, surrogates and values
  // above U+10FFFF are refused.
  bool utf8(std::string& out) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    int n = 0;
    uint32_t c = 0, min = 0;
    // n is the number of bytes after the lead byte, min the smallest value that needs that length.
    // 0xE0 0x80 0xAF decodes to 0x2F, below 0x800, and is refused as overlong further down.
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 1, c = b0 & 0x1F, min = 0x80;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 2, c = b0 & 0x0F, min = 0x800;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 3, c = b0 & 0x07, min = 0x10000;
    else return fail("invalid UTF-8");
    // at + n is the index of the last byte, so reaching s.size() already means the sequence is cut
    // off.
    if (at + n >= s.size()) return fail("invalid UTF-8");
    for (int i = 1; i <= n; ++i) {
      const auto b = static_cast<unsigned char>(s[at + i]);
      if ((b & 0xC0) != 0x80) return fail("invalid UTF-8");
      c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return fail("invalid UTF-8");
    out.append(s.substr(at, n + 1));
    at += n + 1;
    return true;
  }

  bool string(std::string& out) {
    ++at;  // the opening quote
    for (;;) {
      if (at >= s.size()) return fail("unterminated string");
      const auto c = static_cast<unsigned char>(s[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return fail("control character in string");
      if (c >= 0x80) {
        if (!utf8(out)) return false;
        continue;
      }
      if (c != '\\') {
        out += static_cast<char>(c);
        ++at;
        continue;
      }
      if (++at >= s.size()) return fail("unterminated escape");
      const char e = s[at++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t v;
          if (!hex4(v)) return false;
          if (v >= 0xDC00 && v <= 0xDFFF) return fail("lone low surrogate");
          if (v >= 0xD800 && v <= 0xDBFF) {
            uint32_t low;
            if (s.substr(at, 2) != "\\u") return fail("lone high surrogate");
            at += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate");
            v = 0x10000 + ((v - 0xD800) << 10) + (low - 0xDC00);
          }
          putUtf8(out, v);
          break;
        }
        default:
          return fail("unknown escape");
      }
    }
  }

  bool digits() {
    const size_t from = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at > from;
  }

  // Walks the JSON grammar itself before converting, because strtod alone would also take "0x10"
  // or "inf".
  bool number(double& out) {
    const size_t from = at;
    if (s[at] == '-') ++at;
    if (at >= s.size()) return fail("bad number");
    // Nothing but a fraction or exponent may follow a leading zero: "01" ends here after the 0,
    // and the caller refuses the 1.
    if (s[at] == '0') {
      ++at;
    } else if (!digits()) {
      return fail("bad number");
    }
    if (at < s.size() && s[at] == '.') {
      ++at;
      if (!digits()) return fail("bad number");
    }
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
      ++at;
      if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
      if (!digits()) return fail("bad number");
    }
    // strtod needs a terminated string, which a view into the body does not promise.
    const std::string text(s.substr(from, at - from));
    out = std::strtod(text.c_str(), nullptr);
    // A number such as 1e999 overflows to infinity and is refused here.
    if (!std::isfinite(out)) return fail("number out of range");
    return true;
  }

  bool value(JsonValue& v, int depth) {
    blanks();
    if (at >= s.size()) return fail("value expected");
    const char c = s[at];
    if (c == '{' || c == '[') {
      // The outermost value has depth 0, so with a limit of 8 eight containers may nest and the
      // ninth is refused. This also bounds the recursion on the stack.
      if (depth >= kJsonMaxDepth) return fail("nested too deep");
      ++at;
      const bool object = c == '{';
      v.kind = object ? JsonValue::Object : JsonValue::Array;
      blanks();
      if (at < s.size() && s[at] == (object ? '}' : ']')) {
        ++at;
        return true;
      }
      for (;;) {
        blanks();
        if (object) {
          if (at >= s.size() || s[at] != '"') return fail("key expected");
          std::string key;
          if (!string(key)) return false;
          if (v.find(key)) return fail("duplicate key");
          blanks();
          if (at >= s.size() || s[at] != ':') return fail("':' expected");
          ++at;
          v.members.push_back(JsonMember{std::move(key), JsonValue{}});
          // The reference into members stays valid during the call, since the recursion adds only
          // to the child, never to v's own vectors.
          if (!value(v.members.back().second, depth + 1)) return false;
        } else {
          v.items.emplace_back();
          if (!value(v.items.back(), depth + 1)) return false;
        }
        blanks();
        if (at >= s.size()) return fail("unterminated container");
        // After a comma the loop demands another entry, so a trailing comma as in [1,] fails.
        if (s[at] == ',') {
          ++at;
          continue;
        }
        if (s[at] == (object ? '}' : ']')) {
          ++at;
          return true;
        }
        return fail("',' expected");
      }
    }
    if (c == '"') {
      v.kind = JsonValue::String;
      return string(v.text);
    }
    if (c == 't' || c == 'f') {
      v.kind = JsonValue::Bool;
      v.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      v.kind = JsonValue::Null;
      return literal("null");
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      v.kind = JsonValue::Number;
      return number(v.number);
    }
    return fail("unexpected character");
  }
};

}  // namespace

const JsonValue* JsonValue::find(std::string_view key) const {
  if (kind != Object) return nullptr;
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

// 3.0 and 3e0 pass as 3, while 3.5 fails. The range is checked before the cast, which would be
// undefined for a value no int can hold; out is untouched on failure.
bool JsonValue::asInt(int lo, int hi, int& out) const {
  if (kind != Number || number != std::floor(number) || number < lo || number > hi) return false;
  out = static_cast<int>(number);
  return true;
}

// out is reset first, and after a failure it may hold part of a tree, so use it only when the
// result is true.
bool parseJson(std::string_view text, JsonValue& out, std::string* why) {
  Reader r{text};
  out = JsonValue{};
  bool ok = r.value(out, 0);
  if (ok) {
    r.blanks();
    if (r.at != text.size()) ok = r.fail("text after the value");
  }
  if (!ok && why) *why = r.why ? r.why : "invalid JSON";
  return ok;
}

std::string jsonQuote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}
