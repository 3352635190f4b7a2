#include "platform/Port.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define ORGUE_HAVE_IOPORTS 1
#endif

namespace platform {

namespace {

constexpr int kRegisterCount = 3;
constexpr const char* kParportProc = "/proc/sys/dev/parport";

// Where the kernel's port list and device files are looked for: "" for the
// system's own. Tests point it at a scratch tree (ORGUE_PORT_ROOT) holding
// proc/sys/dev/parport/... and dev/parportN, to play ports they may or may
// not open without the machine having any.
const std::string& systemRoot() {
  static const std::string root = [] {
    const char* r = std::getenv("ORGUE_PORT_ROOT");
    return std::string(r ? r : "");
  }();
  return root;
}

// The /dev/parportN the kernel placed at this base address, or -1.
int parportAtBase(unsigned base) {
  const std::string proc = systemRoot() + kParportProc;
  DIR* dir = opendir(proc.c_str());
  if (!dir) return -1;
  int found = -1;
  while (dirent* e = readdir(dir)) {
    int n = -1;
    if (std::sscanf(e->d_name, "parport%d", &n) != 1 || n < 0) continue;
    const std::string path = proc + "/" + e->d_name + "/base-addr";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    unsigned long addr = 0;
    const bool ok = std::fscanf(f, "%lu", &addr) == 1;
    std::fclose(f);
    if (ok && addr == base) {
      found = n;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool openPpdev(Port& port, unsigned base, std::string* why) {
  const int n = parportAtBase(base);
  if (n < 0) {
    if (why) *why = "aucun /dev/parport à l'adresse " + std::to_string(base);
    return false;
  }
  const std::string dev = systemRoot() + "/dev/parport" + std::to_string(n);
  const int fd = ::open(dev.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) port.deniedDevice = dev;
    if (why) *why = dev + " : " + std::strerror(errno);
    return false;
  }
  // Claimed once for the whole run: the bus cycles follow each other too
  // closely to share the port with another driver between them.
  if (ioctl(fd, PPCLAIM) != 0) {
    if (why) *why = dev + " : " + std::strerror(errno);
    ::close(fd);
    return false;
  }
  port.fd = fd;
  port.base = base;
  port.backend = PortBackend::Ppdev;
  return true;
}

// Addresses below this belong to the machine's own controllers (DMA,
// interrupts, timer, keyboard): never poke them on a wrong PORT_BASE.
constexpr unsigned kLowestPortBase = 0x100;
constexpr unsigned kHighestPortBase = 0xFFFF - kRegisterCount + 1;

// True when the kernel itself says a parallel port sits at base: the
// parport driver's own list, or a "parport" range of /proc/ioports holding
// the three registers. Raw writes anywhere else could reach another
// device (a disk controller, a serial port) on a wrong PORT_BASE.
bool kernelListsParport(unsigned base) {
  if (parportAtBase(base) >= 0) return true;
  const std::string ioports = systemRoot() + "/proc/ioports";
  FILE* f = std::fopen(ioports.c_str(), "r");
  if (!f) return false;
  char line[256];
  bool listed = false;
  while (!listed && std::fgets(line, sizeof line, f)) {
    unsigned first = 0, last = 0;
    char name[64] = "";
    if (std::sscanf(line, " %x-%x : %63s", &first, &last, name) == 3 &&
        std::strncmp(name, "parport", 7) == 0 && first <= base && base + kRegisterCount - 1 <= last)
      listed = true;
  }
  std::fclose(f);
  return listed;
}

std::string hexAddress(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

bool openIoPorts(Port& port, unsigned base, std::string* why) {
  if (base < kLowestPortBase || base > kHighestPortBase) {
    if (why) *why = "adresse de port " + hexAddress(base) + " refusée";
    return false;
  }
  if (!kernelListsParport(base)) {
    const std::string refusal = "adresse " + hexAddress(base) +
                                " refusée : le noyau n'y déclare aucun port parallèle "
                                "(/proc/ioports ; pilote parport_pc chargé ?)";
    // The automatic choice falls back here quietly when ppdev is missing:
    // the administrator still learns why the relay cards stay silent.
    std::fprintf(stderr, "orgue : accès direct au port : %s\n", refusal.c_str());
    if (why) *why = refusal;
    return false;
  }
#ifdef ORGUE_HAVE_IOPORTS
  if (ioperm(base, kRegisterCount, 1) != 0) {
    if (why) *why = std::string("ioperm : ") + std::strerror(errno);
    return false;
  }
  port.base = base;
  port.backend = PortBackend::IoPorts;
  return true;
#else
  if (why) *why = "ports d'entrée-sortie absents sur cette machine";
  return false;
#endif
}

const char kRegisterLetter[kRegisterCount] = {'D', 'S', 'C'};
const char kHex[] = "0123456789ABCDEF";

void logAccess(FILE* log, char kind, PortRegister reg, uint8_t value) {
  const char line[] = {kind, ' ', kRegisterLetter[static_cast<int>(reg)], ' ', kHex[value >> 4], kHex[value & 15], '\n'};
  std::fwrite(line, 1, sizeof line, log);
}

// The simulated access takes as long as a real one would, on this thread:
// the loop is as busy as it would be on the console PC.
void spend(uint32_t ns) {
  if (ns == 0) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
  while (std::chrono::steady_clock::now() < end) {
  }
}

// Stamped once the access is over, as the card sees it.
void record(Port& port, bool write, PortRegister reg, uint8_t value) {
  spend(port.costNs);
  if (port.recorded.size() >= port.recordLimit) return;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  port.recorded.push_back(PortAccess{
      write, reg, value, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())});
}

}  // namespace

bool openPort(Port& port, PortBackend backend, unsigned base, std::string* why) {
  closePort(port);
  port.deniedDevice.clear();
  switch (backend) {
    case PortBackend::Ppdev:
      return openPpdev(port, base, why);
    case PortBackend::IoPorts:
      return openIoPorts(port, base, why);
    case PortBackend::Simulated:
      if (port.refuseNextOpen) {
        port.refuseNextOpen = false;
        if (why) *why = "port simulé refusé";
        return false;
      }
      port.base = base;
      port.backend = PortBackend::Simulated;
      return true;
    case PortBackend::None:
      break;
  }
  if (why) *why = "pas de port parallèle";
  return false;
}

void closePort(Port& port) {
  if (port.backend == PortBackend::Ppdev && port.fd >= 0) {
    ioctl(port.fd, PPRELEASE);
    ::close(port.fd);
  }
#ifdef ORGUE_HAVE_IOPORTS
  if (port.backend == PortBackend::IoPorts) ioperm(port.base, kRegisterCount, 0);
#endif
  port.fd = -1;
  port.backend = PortBackend::None;
}

void portWrite(Port& port, PortRegister reg, uint8_t value) {
  switch (port.backend) {
    case PortBackend::Ppdev: {
      unsigned char v = value;
      if (reg == PortRegister::Data) ioctl(port.fd, PPWDATA, &v);
      else if (reg == PortRegister::Control) ioctl(port.fd, PPWCONTROL, &v);
      break;
    }
    case PortBackend::IoPorts:
#ifdef ORGUE_HAVE_IOPORTS
      outb(value, port.base + static_cast<unsigned>(reg));
#endif
      break;
    case PortBackend::Simulated:
      record(port, true, reg, value);
      break;
    case PortBackend::None:
      return;
  }
  if (port.log) logAccess(port.log, 'W', reg, value);
}

uint8_t portRead(Port& port, PortRegister reg) {
  uint8_t value = 0;
  switch (port.backend) {
    case PortBackend::Ppdev: {
      unsigned char v = 0;
      if (reg == PortRegister::Status) ioctl(port.fd, PPRSTATUS, &v);
      else if (reg == PortRegister::Control) ioctl(port.fd, PPRCONTROL, &v);
      else ioctl(port.fd, PPRDATA, &v);
      value = v;
      break;
    }
    case PortBackend::IoPorts:
#ifdef ORGUE_HAVE_IOPORTS
      value = inb(port.base + static_cast<unsigned>(reg));
#endif
      break;
    case PortBackend::Simulated:
      if (reg == PortRegister::Status) {
        value = port.nextStatus < port.scriptedStatus.size() ? port.scriptedStatus[port.nextStatus++] : kIdleStatus;
      }
      record(port, false, reg, value);
      break;
    case PortBackend::None:
      return 0;
  }
  if (port.log) logAccess(port.log, 'R', reg, value);
  return value;
}

void queueStatus(Port& port, const std::vector<uint8_t>& bytes) {
  // Drop what was already handed out so the queue does not grow for ever.
  port.scriptedStatus.erase(port.scriptedStatus.begin(),
                            port.scriptedStatus.begin() + static_cast<std::ptrdiff_t>(port.nextStatus));
  port.nextStatus = 0;
  port.scriptedStatus.insert(port.scriptedStatus.end(), bytes.begin(), bytes.end());
}

bool openPortLog(Port& port, const std::string& path) {
  if (port.log) std::fclose(port.log);
  port.log = std::fopen(path.c_str(), "w");
  return port.log != nullptr;
}

}  // namespace platform
