// The parallel port: single-byte writes and reads of its three registers
// (data, status, control). One record, several backends chosen by an enum:
// the kernel's ppdev driver on the /dev/parportN at the organ's base address,
// raw I/O-port access when running as root, a simulated port for tests and
// headless runs, or none at all.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class PortBackend : uint8_t { None, Ppdev, IoPorts, Simulated };

// How the port is reached (--port), chosen once for the run: Auto tries
// ppdev, then raw access for root.
enum class PortChoice : uint8_t { Auto, Ppdev, Simulated, None };

// Offsets from the base address.
enum class PortRegister : uint8_t { Data = 0, Status = 1, Control = 2 };

struct PortAccess {
  bool write = false;
  PortRegister reg = PortRegister::Data;
  uint8_t value = 0;
  uint64_t steadyNs = 0;  // when it happened (steady clock), for latency measurements
};

// What the simulated status lines read once the scripted bytes are used up:
// every input line high, i.e. every key contact open.
constexpr uint8_t kIdleStatus = 0xFF;

struct Port {
  // How each organ load opens the port, and the backend it holds now.
  PortChoice choice = PortChoice::Auto;
  PortBackend backend = PortBackend::None;
  int fd = -1;         // ppdev: the claimed /dev/parportN
  unsigned base = 0;   // I/O ports: the data register's address
  // Simulated port: what one access costs, spent as a busy wait, as a real
  // port's system call and ISA bus cycle keep the loop busy (0: free).
  uint32_t costNs = 0;
  // Simulated port: the next open is refused, as a port missing or denied
  // would be (a script's port-refuse).
  bool refuseNextOpen = false;
  // Simulated port: status bytes handed out in order, then kIdleStatus.
  std::vector<uint8_t> scriptedStatus;
  size_t nextStatus = 0;
  // Simulated port: accesses kept for inspection, at most recordLimit of them
  // (0 keeps none), so that a long run cannot grow without bound.
  std::vector<PortAccess> recorded;
  size_t recordLimit = 0;
  // One text line per access ("W D 1F", "W C 03", "R S A0"), any backend.
  FILE* log = nullptr;
  // Set by a failed open when the port at the base address exists but this
  // account may not open it (the device file's group, usually lp).
  std::string deniedDevice;
  // The organist has been told of a denied port: once a run is enough.
  bool denialReported = false;
};

// Opens the port at base with the given backend: Ppdev finds and claims the
// /dev/parportN whose base address is base; IoPorts asks the kernel for the
// three addresses (root only); Simulated always succeeds. Closes whatever the
// port held before. False, with the reason in why, when access is refused.
bool openPort(Port& port, PortBackend backend, unsigned base, std::string* why);
void closePort(Port& port);
// Whether the port is open on some backend: the one answer to "may the relay
// bus and the key contacts use it now".
inline bool portOpen(const Port& port) { return port.backend != PortBackend::None; }

void portWrite(Port& port, PortRegister reg, uint8_t value);
uint8_t portRead(Port& port, PortRegister reg);

// Simulated port: bytes the status register returns next.
void queueStatus(Port& port, const std::vector<uint8_t>& bytes);
// Starts the access log; false when the file cannot be created.
bool openPortLog(Port& port, const std::string& path);

}  // namespace platform
