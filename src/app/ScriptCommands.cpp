// The script commands of the services: the MIDI devices and messages of the
// simulated backend, and the answers to the file chooser.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Console.h"
#include "app/Script.h"
#include "gfx/FileChooser.h"
#include "midi/MidiIo.h"
#include "midi/MidiLog.h"

namespace {

// Empty pieces are dropped: "A;;B" gives A and B, and an empty list gives no names. Blanks around
// ';' stay in the names.
std::vector<std::string> splitNames(const std::string& list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// Callers treat false as a command understood but without effect and return true, so this message
// is not followed by the one for wrong words.
bool simulated(const ScriptCommand& c) {
  if (gMidiIo && gMidiIo->midi.api == platform::MidiApi::Simulated) return true;
  std::fprintf(stderr, "script, ligne %d : %s sans effet : le pilote MIDI n'est pas simulé\n", c.line,
               c.words[0].c_str());
  return false;
}

// The member pointer selects inputs or outputs. The list is replaced whole, and an empty one
// removes all the devices.
bool deviceList(const ScriptCommand& c, std::vector<std::string> platform::SimulatedMidi::*list) {
  if (c.words.size() > 2) return false;
  if (!simulated(c)) return true;
  gMidiIo->midi.sim.*list = splitNames(c.words.size() == 2 ? c.words[1] : "");
  return true;
}

bool outFail(const ScriptCommand& c) {
  if (c.words.size() != 1) return false;
  if (simulated(c)) gMidiIo->midi.sim.failNextSend.store(true);
  return true;
}

// midi HEX HEX [HEX]: one message at the open input, on the MIDI thread; the
// command returns once the handler has.
bool message(const ScriptCommand& c) {
  if (c.words.size() < 3 || c.words.size() > 4) return false;
  uint32_t packed = 0;
  for (size_t i = 1; i < c.words.size(); ++i) {
    char* end = nullptr;
    long b = std::strtol(c.words[i].c_str(), &end, 16);
    if (end == c.words[i].c_str() || *end != '\0' || b < 0 || b > 0xFF) return false;
    // The first byte goes lowest: "midi 90 3C 40" packs to 0x403C90. With two bytes the third
    // stays zero.
    packed |= static_cast<uint32_t>(b) << (8 * (i - 1));
  }
  // Checked after the bytes, so wrong words are reported whichever driver is in use.
  if (!simulated(c)) return true;
  flushMidiLog();  // notes the time the handler's messages are stamped with
  gMidiIo->midi.simulateInput(packed);
  return true;
}

}  // namespace

void registerChooserScriptCommands() {
  registerScriptCommand("choose", [](const ScriptCommand& c) {
    std::string path;
    // The parser split the path at its blanks; it is rejoined with single ones, so a run of blanks
    // in a file name is not preserved. Without words the answer is an empty path.
    for (size_t i = 1; i < c.words.size(); ++i) {
      if (i > 1) path += ' ';
      path += c.words[i];
    }
    queueChooserAnswer(*gDisplay, path);
    return true;
  });
  registerScriptCommand("cancel", [](const ScriptCommand& c) {
    if (c.words.size() != 1) return false;
    queueChooserCancel(*gDisplay);
    return true;
  });
}

// The two device list names also appear in parseScriptLine, which keeps their blanks, and in
// isPreamble, which runs them early; a renamed command must change there too.
void registerMidiScriptCommands() {
  registerScriptCommand("midi-in-devices",
                        [](const ScriptCommand& c) { return deviceList(c, &platform::SimulatedMidi::inputs); });
  registerScriptCommand("midi-out-devices",
                        [](const ScriptCommand& c) { return deviceList(c, &platform::SimulatedMidi::outputs); });
  registerScriptCommand("midi-out-fail", outFail);
  registerScriptCommand("midi", message);
}
