// The remote on the phone: an HTTP server, off unless --remote names where
// it listens, with a page for the organist in the nave and the tuner in the
// organ chamber. Its threads parse, authenticate and queue requests in the
// engine's ring for the phones; the engine runs them as organ actions, and
// the main loop publishes the state the phones read (remotePass).
#pragma once
#include <cstdint>
#include <string>

#include "organ/Requests.h"

struct Organ;
struct RemoteAccess;

struct RemoteSettings {
  std::string address;    // where to listen
  int port = 0;           // 0: any free port
  std::string pageDir;    // the page's folder
  std::string tokenFile;  // the paired phones' token hashes
  RequestRing* requests = nullptr;  // the engine's ring the phones' requests go to
};

// "ADDRESS:PORT" (an IPv6 address in brackets); false when it is not one.
bool parseRemoteAddress(const std::string& text, std::string& address, int& port);

// Main thread, at start-up. False with the reason (French) when the server
// cannot listen or the token file cannot be read.
bool startRemote(const RemoteSettings& settings, std::string* why);
void stopRemote();
bool remoteRunning();
// The port listened on and the page's address, once started.
int remotePort();
std::string remoteUrl();
// The pairing code and the access record (main loop: menu and panel).
RemoteAccess& remoteAccess();

// The engine's step, for a phone's request beyond the organ's own actions
// (the tuner, the replay). nowMs: the loop's clock.
void remoteRequest(Organ& organ, const Request& request, uint64_t nowMs);
// Main loop, once a pass: times the tuner's hold, publishes the state when
// it changed. nowMs: the loop's clock.
// Returns true when the pairing code changed since the last pass (the
// console shows it again).
bool remotePass(Organ& organ, uint64_t nowMs);
