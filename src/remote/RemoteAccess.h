// Who may use the remote: the pairing code shown on the console and the
// tokens handed to paired phones. Shared by the server's threads (pairing,
// token checks) and the main loop (showing the code, revoking), so every
// field is behind one mutex that is only held for a few comparisons; the
// token file is written outside it.
//
// A phone pairs with the six-digit code and gets a random token of 256 bits;
// the console keeps only the token's SHA-256, in a file of mode 0600 in the
// organ folder, until the organist revokes the paired phones. Five wrong
// codes within a minute change the code and shut pairing until that minute
// is over.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr int kPairingCodeDigits = 6;
constexpr int kWrongCodesAllowed = 5;
constexpr uint64_t kWrongCodeWindowMs = 60000;
constexpr int kTokenBytes = 32;
constexpr size_t kPhoneNameMax = 40;

enum class PairResult { Paired, WrongCode, Locked, Failed };

struct RemoteAccess {
  // The token file (hashes and phone names); empty: kept in memory only.
  std::string tokenFile;

  // Reads the token file and draws a first code. False with the reason when
  // the file exists but cannot be read, or no random bytes are to be had.
  bool start(const std::string& file, std::string* why);

  // Server threads. On Paired, token holds the new token to hand back.
  PairResult pair(const std::string& code, const std::string& phoneName, uint64_t nowMs, std::string& token);
  // The Authorization header's value: true for "Bearer " and a live token.
  bool authorised(const std::string& authorization) const;

  // Any thread: the current code, and a count that moves whenever it changes
  // or a phone pairs (the main loop shows the new code and lets a held pipe
  // go when a phone pairs).
  std::string code() const;
  uint64_t codeChanges() const { return changes.load(std::memory_order_acquire); }
  uint64_t pairings() const { return paired.load(std::memory_order_acquire); }
  int phoneCount() const;

  // Main loop, from the menu: forgets every token (file rewritten) and
  // draws a new code.
  void revokeAll();

 private:
  mutable std::mutex lock;
  std::string current;
  struct Phone {
    std::string hash;  // SHA-256 of the token, hexadecimal
    std::string name;  // Windows-1252, as the file keeps it
  };
  std::vector<Phone> phones;
  std::vector<uint64_t> wrongTimes;   // wrong codes within the last minute
  uint64_t lockedUntil = 0;
  uint64_t fileVersion = 0;
  std::mutex fileLock;
  uint64_t writtenVersion = 0;
  std::atomic<uint64_t> changes{0};
  std::atomic<uint64_t> paired{0};

  bool drawCode();  // with lock held
  void saveFile();  // without lock held
};
