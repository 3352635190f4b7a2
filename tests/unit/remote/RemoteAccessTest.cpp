// Pairing and tokens: the code pairs one phone, five wrong codes in a
// minute change it and shut pairing for the rest of that minute, the
// token file keeps only hashes and only for its owner, revoking forgets
// every phone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/Sha256.h"
#include "remote/RemoteAccess.h"
#include "support/TestSupport.h"

namespace {

std::string tokenFile() {
  const std::string dir = makeScratchDir("remote_access");
  const std::string path = dir + "/telecommande.jetons";
  std::remove(path.c_str());
  return path;
}

std::string wrongCode(const RemoteAccess& a) { return a.code() == "000000" ? "000001" : "000000"; }

TEST(RemoteAccess, TheCodePairsOnePhoneWhoseTokenIsKeptAsAHash) {
  const std::string file = tokenFile();
  RemoteAccess a;
  ASSERT_TRUE(a.start(file, nullptr));
  const std::string code = a.code();
  ASSERT_EQ(code.size(), 6u);
  std::string token;
  ASSERT_EQ(a.pair(code, "Téléphone", 1000, token), PairResult::Paired);
  EXPECT_EQ(token.size(), 64u);  // 256 bits in hexadecimal
  EXPECT_TRUE(a.authorised("Bearer " + token));
  EXPECT_FALSE(a.authorised(token));
  EXPECT_FALSE(a.authorised("Bearer " + token.substr(1)));
  EXPECT_FALSE(a.authorised("Bearer "));
  EXPECT_EQ(a.pairings(), 1u);
  // The code is spent: the next phone needs the new one.
  std::string second;
  if (a.code() != code) {
    EXPECT_EQ(a.pair(code, "", 1000, second), PairResult::WrongCode);
  }

  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = readText(file);
  EXPECT_EQ(text.find(token), std::string::npos) << "the token itself is in the file";
  EXPECT_NE(text.find(platform::sha256Hex(token)), std::string::npos);
  EXPECT_NE(text.find("T\xE9l\xE9phone"), std::string::npos) << "phone name not in Windows-1252";

  // A restart reads the phones back.
  RemoteAccess again;
  ASSERT_TRUE(again.start(file, nullptr));
  EXPECT_TRUE(again.authorised("Bearer " + token));
  again.revokeAll();
  EXPECT_FALSE(again.authorised("Bearer " + token));
  RemoteAccess afterRevoke;
  ASSERT_TRUE(afterRevoke.start(file, nullptr));
  EXPECT_EQ(afterRevoke.phoneCount(), 0);
}

TEST(RemoteAccess, FiveWrongCodesInAMinuteChangeTheCodeAndShutPairingUntilTheMinuteEnds) {
  RemoteAccess a;
  ASSERT_TRUE(a.start("", nullptr));
  const uint64_t changes = a.codeChanges();
  std::string token;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.pair(wrongCode(a), "", 10000 + i * 1000, token), PairResult::WrongCode);
  EXPECT_EQ(a.codeChanges(), changes);
  EXPECT_EQ(a.pair(wrongCode(a), "", 20000, token), PairResult::WrongCode);
  EXPECT_EQ(a.codeChanges(), changes + 1);
  // Even the right code is refused until a minute after the first wrong one.
  EXPECT_EQ(a.pair(a.code(), "", 20001, token), PairResult::Locked);
  EXPECT_EQ(a.pair(a.code(), "", 69999, token), PairResult::Locked);
  EXPECT_EQ(a.pair(a.code(), "", 70000, token), PairResult::Paired);
}

TEST(RemoteAccess, WrongCodesSpreadOverMoreThanAMinuteDoNotShutPairing) {
  RemoteAccess a;
  ASSERT_TRUE(a.start("", nullptr));
  std::string token;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a.pair(wrongCode(a), "", i * 20000, token), PairResult::WrongCode);
  EXPECT_EQ(a.pair(a.code(), "", 8 * 20000, token), PairResult::Paired);
}

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(platform::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(platform::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits in the first padded block.
  EXPECT_EQ(platform::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(platform::sha256Hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
