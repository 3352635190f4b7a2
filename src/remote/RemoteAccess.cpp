/*
 * Pairs phones by a six-digit code and afterwards recognises them by a bearer token. A right code
 * is traded for a random token, of which only the SHA-256 hash is kept; a later request is
 * accepted when the hash of its token is in the list. The code, the phones and the wrong tries
 * share one lock. Changes to the list raise fileVersion under that lock, and saveFile writes the
 * list out after the lock is released.
 */
#include "remote/RemoteAccess.h"

#include <algorithm>
#include <cstdio>

#include "platform/PrivateFile.h"
#include "platform/Random.h"
#include "platform/Sha256.h"
#include "platform/Text.h"

namespace {

constexpr char kBearer[] = "Bearer ";
constexpr uint32_t kCodeRange = 1000000;

bool sameBytes(const std::string& a, const std::string& b) {
  // Compared in full whatever differs first, so the time taken tells
  // nothing about a stored hash.
  if (a.size() != b.size()) return false;
  // Differences are gathered with OR, so a bit once set stays set and zero at the end means that
  // every pair matched.
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string hexOf(const unsigned char* p, size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

// A SHA-256 hash is 32 bytes, hence 64 hex digits. Upper case is refused.
bool isHash(const std::string& s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

// The caller holds lock. On failure the current code and the change counter stay as they were.
bool RemoteAccess::drawCode() {
  uint32_t n;
  if (!platform::randomBelow(kCodeRange, n)) return false;
  char text[8];
  // Leading zeros are kept: 42 becomes "000042".
  std::snprintf(text, sizeof text, "%06u", n);
  current = text;
  changes.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

// Sets tokenFile without a lock, so it has to finish before other threads use this object.
bool RemoteAccess::start(const std::string& file, std::string* why) {
  tokenFile = file;
  {
    std::lock_guard<std::mutex> g(lock);
    phones.clear();
    if (!drawCode()) {
      if (why) *why = "no random bytes from the kernel";
      return false;
    }
  }
  if (file.empty()) return true;
  // One phone a line: the token's hash, a blank, the phone's name.
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return true;  // no phone paired yet
  char line[256];
  std::vector<Phone> read;
  while (std::fgets(line, sizeof line, f)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    const std::string hash = l.substr(0, l.find(' '));
    if (!isHash(hash)) continue;
    // The name starts at 65, after 64 hash digits and one blank.
    read.push_back(Phone{hash, l.size() > 65 ? l.substr(65) : std::string()});
  }
  std::fclose(f);
  std::lock_guard<std::mutex> g(lock);
  phones = std::move(read);
  return true;
}

PairResult RemoteAccess::pair(const std::string& code, const std::string& phoneName, uint64_t nowMs,
                              std::string& token) {
  {
    std::lock_guard<std::mutex> g(lock);
    // While pairing is shut even the right code is refused, and the try is not counted.
    if (nowMs < lockedUntil) return PairResult::Locked;
    std::erase_if(wrongTimes, [&](uint64_t t) { return nowMs - t >= kWrongCodeWindowMs; });
    if (code.size() != kPairingCodeDigits || !sameBytes(code, current)) {
      wrongTimes.push_back(nowMs);
      if (static_cast<int>(wrongTimes.size()) >= kWrongCodesAllowed) {
        // Pairing shuts until a minute after the first of these tries, and
        // whoever was guessing starts again on another code.
        lockedUntil = wrongTimes.front() + kWrongCodeWindowMs;
        // Cleared only after front() has set the end of the pause; counting restarts from nothing.
        wrongTimes.clear();
        drawCode();
      }
      return PairResult::WrongCode;
    }
    unsigned char raw[kTokenBytes];
    // Drawn before anything changes, so a failure leaves the code usable.
    if (!platform::randomBytes(raw, sizeof raw)) return PairResult::Failed;
    token = hexOf(raw, sizeof raw);
    std::string name = platform::fromUtf8(phoneName.substr(0, kPhoneNameMax));
    // A line break in a name would start a new line in the token file, which holds one phone a
    // line.
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // The hash covers the token's hex text, as authorised receives it, not the raw bytes.
    phones.push_back(Phone{platform::sha256Hex(token), name});
    wrongTimes.clear();
    // A code pairs one phone.
    drawCode();
    ++fileVersion;
    paired.fetch_add(1, std::memory_order_acq_rel);
  }
  // Called after the block has released lock, which saveFile takes itself.
  saveFile();
  return PairResult::Paired;
}

bool RemoteAccess::authorised(const std::string& authorization) const {
  // Seven characters, blank included, without the terminating zero.
  const size_t prefix = sizeof kBearer - 1;
  if (authorization.size() <= prefix || authorization.compare(0, prefix, kBearer) != 0) return false;
  const std::string hash = platform::sha256Hex(std::string_view(authorization).substr(prefix));
  std::lock_guard<std::mutex> g(lock);
  bool found = false;
  // Goes through the whole list even after a match.
  for (const Phone& p : phones) found |= sameBytes(p.hash, hash);
  return found;
}

std::string RemoteAccess::code() const {
  std::lock_guard<std::mutex> g(lock);
  return current;
}

int RemoteAccess::phoneCount() const {
  std::lock_guard<std::mutex> g(lock);
  return static_cast<int>(phones.size());
}

void RemoteAccess::revokeAll() {
  {
    std::lock_guard<std::mutex> g(lock);
    phones.clear();
    drawCode();
    ++fileVersion;
  }
  saveFile();
}

void RemoteAccess::saveFile() {
  if (tokenFile.empty()) return;
  // Writers queue here, never under the lock the token checks take; a
  // writer that finds a newer list already written has nothing to do.
  std::lock_guard<std::mutex> w(fileLock);
  std::string text;
  uint64_t version;
  {
    std::lock_guard<std::mutex> g(lock);
    version = fileVersion;
    for (const Phone& p : phones) text += p.hash + " " + p.name + "\r\n";
  }
  // If two writers wait and the first already copied version 5, the second finds 5 written and
  // leaves.
  if (version <= writtenVersion) return;
  // A failed write leaves writtenVersion behind, so the next save tries again.
  if (platform::writePrivateFile(tokenFile, text)) writtenVersion = version;
}
