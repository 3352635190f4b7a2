// Raw I/O-port access, the fallback for root when ppdev is missing, only
// where the kernel lists a parallel port: a wrong PORT_BASE must never send
// relay bytes to a serial port or a disk controller. The kernel's lists are
// read from a scratch tree (ORGUE_PORT_ROOT) standing for the system's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "platform/Port.h"

namespace {

TEST(PortIo, RawAccessOnlyWhereTheKernelListsAParallelPort) {
  const std::string root = makeScratchDir("port_io_root");
  mkdir((root + "/proc").c_str(), 0755);
  writeText(root + "/proc/ioports",
            "0000-0cf7 : PCI Bus 0000:00\n"
            "  0378-037a : parport0\n"
            "  03f8-03ff : serial\n");
  setenv("ORGUE_PORT_ROOT", root.c_str(), 1);

  // base, refused because no parallel port is listed there
  const struct {
    unsigned base;
    bool refused;
  } cases[] = {
      {0x3F8, true},   // the serial port
      {0x2E8, true},   // nothing at all
      {0x379, true},   // the last register would fall past the port
      {0x378, false},  // parport0: the kernel check passes (ioperm decides)
  };
  for (const auto& c : cases) {
    platform::Port port;
    std::string why;
    const bool opened = platform::openPort(port, platform::PortBackend::IoPorts, c.base, &why);
    const bool notAPort = why.find("aucun port parallèle") != std::string::npos;
    EXPECT_EQ(notAPort, c.refused) << std::hex << c.base << ": " << why;
    if (c.refused) {
      EXPECT_FALSE(opened) << std::hex << c.base;
      EXPECT_EQ(port.backend, platform::PortBackend::None);
    }
    platform::closePort(port);
  }
  unsetenv("ORGUE_PORT_ROOT");
}

}  // namespace
