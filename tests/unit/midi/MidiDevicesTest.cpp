// Choosing, opening and reopening the MIDI devices as they come and go, the
// status labels, the device list window and the failures that end the
// program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "MidiWorld.h"
#include "gfx/Display.h"

using platform::kMidiAllocated;
using platform::kMidiFailed;
using platform::kMidiInvalidHandle;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The search resumes one character after each hit, so overlapping hits count too: "aa" in "aaa"
// gives 2.
int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// One row of the hot-plug script. `ins` and `outs` are the complete device lists from that step
// on, not what was added, and the two open indexes count within that row's own lists.
struct PlugStep {
  const char* what;
  std::vector<std::string> ins;
  std::vector<std::string> outs;
  int passes;
  const char* inLabel;
  const char* outLabel;
  int openIn;    // index of the open input, -1 none
  int openOut;
};

}  // namespace

// One MidiWorld lives through all the rows, so each starts with the devices the previous one left
// open, and moving a row changes what the next ones test. Losing the open input takes two passes
// to recover from: the first only closes it, although ORGUE is a candidate, and the second opens
// ORGUE. A better candidate, on the other hand, replaces the open input within a single pass.
TEST(MidiDevices, HotPlugSequenceChoosesOpensAndLabels) {
  MidiWorld w;
  const std::vector<std::string> ins = {"Teensy MIDI", "USB MIDI", "ORGUE"};
  const std::vector<PlugStep> steps = {
      {"nothing plugged", {}, {}, 1, "MIDI In : 0", "MIDI Out : 0", -1, -1},
      {"the known input with the lowest index; an unknown output", {"USB MIDI", "Teensy MIDI", "ORGUE"},
       {"Synth"}, 1, "MIDI IN:Teensy MIDI", "MIDI OUT : 0", 1, -1},
      {"a known output is plugged in", {"USB MIDI", "Teensy MIDI", "ORGUE"}, {"Synth", "USB2.0-MIDI"}, 1,
       "MIDI IN:Teensy MIDI", "MIDI OUT :USB2.0-MIDI", 1, 1},
      {"the open input is unplugged", {"USB MIDI", "ORGUE"}, {"Synth", "USB2.0-MIDI"}, 1, "MIDI In : 0",
       "MIDI OUT :USB2.0-MIDI", -1, 1},
      {"the next pass opens the remaining candidate", {"USB MIDI", "ORGUE"}, {"Synth", "USB2.0-MIDI"}, 1,
       "MIDI IN:ORGUE", "MIDI OUT :USB2.0-MIDI", 1, 1},
      {"a candidate arrives ahead of the open one", ins, {"Synth", "USB2.0-MIDI"}, 1, "MIDI IN:Teensy MIDI",
       "MIDI OUT :USB2.0-MIDI", 0, 1},
      {"the last output goes", ins, {}, 1, "MIDI IN:Teensy MIDI", "MIDI Out : 0", 0, -1},
      {"and comes back", ins, {"USB2.0-MIDI"}, 1, "MIDI IN:Teensy MIDI", "MIDI OUT :USB2.0-MIDI", 0, 0},
      {"names that differ in case or go on are no candidates", {"teensy midi", "Teensy MIDI 2"},
       {"USB2.0-MIDI"}, 2, "MIDI In : 0", "MIDI OUT :USB2.0-MIDI", -1, 0},
      {"every input gone", {}, {"USB2.0-MIDI"}, 1, "MIDI In : 0", "MIDI OUT :USB2.0-MIDI", -1, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    w.plug(s.ins, s.outs);
    // The row with near-miss names needs two passes: after one, a closed input could merely mean
    // that the unplugged device had just been dropped, with the wrong name opened on the next
    // pass.
    for (int i = 0; i < s.passes; ++i) w.pass();
    EXPECT_EQ(w.io->inStatusButton.labelText(), s.inLabel);
    // The output label tells two empty cases apart: "MIDI Out : 0" when no output exists, "MIDI
    // OUT : 0" when some exist but none is known. The input label reads "MIDI In : 0" in both.
    EXPECT_EQ(w.io->outStatusButton.labelText(), s.outLabel);
    EXPECT_EQ(w.io->midi.sim.openInputIndex, s.openIn);
    EXPECT_EQ(w.io->midi.sim.openOutputIndex, s.openOut);
    EXPECT_EQ(w.io->inOpen.load(), s.openIn >= 0 ? 1 : 0);
    EXPECT_EQ(w.io->outOpen.load(), s.openOut >= 0 ? 1 : 0);
  }
  EXPECT_EQ(w.organ->quitRequested.load(), 0);
}

// Each list is plugged in as inputs and as outputs at once, so a row also shows which side knows
// the name: the Axiom is chosen as input 0 but leaves the output at -1. "Sampler" comes first as
// an unknown device, so an expected 1 proves a match by name and not a fall back to the first
// entry.
TEST(MidiDevices, KnownNamesAreWholeAndIncludeTheOrganFileNames) {
  struct Case {
    std::vector<std::string> devices;
    const char* organName;
    int inputChosen;
    int outputChosen;
  };
  const std::vector<Case> cases = {
      {{"Axiom Pro 61 USB A In"}, "", 0, -1},
      {{"Sampler", "Périphérique audio USB"}, "", 1, 1},   // reported in UTF-8
      {{"Sampler", "Ma console"}, "Ma console", 1, 1},
      {{"ORGUE "}, "", -1, -1},
      {{""}, "", -1, -1},   // an empty organ file name matches nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.devices.back());
    MidiWorld w;
    // The organ's names must be in place before `connect`, which is where the devices get chosen.
    std::snprintf(w.organ->midiInputName, sizeof w.organ->midiInputName, "%s", c.organName);
    std::snprintf(w.organ->midiOutputName, sizeof w.organ->midiOutputName, "%s", c.organName);
    w.connect(c.devices, c.devices);
    EXPECT_EQ(w.io->midi.sim.openInputIndex, c.inputChosen);
    EXPECT_EQ(w.io->midi.sim.openOutputIndex, c.outputChosen);
  }
}

TEST(MidiDevices, SecondOutputPluggedInKeepsTheOpenOneAfterOneBox) {
  MidiWorld w;
  w.connect({"Teensy MIDI"}, {"ORGUE"});
  // Capturing starts after the first connection, so only boxes caused by the second output are
  // counted. Two passes follow, to show that the box does not come back while both outputs stay
  // plugged in.
  CaptureStderr();
  w.plug({"Teensy MIDI"}, {"ORGUE", "USB2.0-MIDI"});
  w.pass();
  w.pass();
  std::string err = GetCapturedStderr();
  EXPECT_EQ(countOf(err, "MESSAGEBOX SORTIE MIDI | ERREUR MIDI OUT"), 1) << err;
  EXPECT_EQ(w.io->outStatusButton.labelText(), "MIDI OUT :ORGUE");
  sendControlChange(1, 1, kCommandChannel);
  // The whole list of sent messages is compared, so the command must have gone out exactly once,
  // through the output that stayed open.
  EXPECT_EQ(w.sent(), std::vector<uint32_t>{packed(0xBD, 1, 1)});
  EXPECT_EQ(w.organ->quitRequested.load(), 0);
}

// The site's program change asked for before any output is open (power-on)
// goes out when the output opens, once; later ones go out at once, and a
// withdrawn one never does.
TEST(MidiDevices, ProgramChangeWaitsForTheOutputToOpen) {
  MidiWorld w;
  // Only the latest waiting request is kept: 0 and then 1 before the opening give a single program
  // change to 1.
  sendProgramChangeOnceOpen(0, kProgramChannel);
  sendProgramChangeOnceOpen(1, kProgramChannel);
  EXPECT_TRUE(w.sent().empty());
  w.connect();
  EXPECT_EQ(w.sent(), std::vector<uint32_t>{packed(0xC8, 1)});
  w.plug({"Teensy MIDI"}, {});
  w.pass();
  w.connect();
  // `sent()` keeps accumulating across closings, so a size still at 1 means that the reopening
  // added nothing.
  EXPECT_EQ(w.sent().size(), 1u) << "sent again at a reopening";
  sendProgramChangeOnceOpen(0, kProgramChannel);
  EXPECT_EQ(w.sent().back(), packed(0xC8, 0));
  w.plug({"Teensy MIDI"}, {});
  w.pass();
  sendProgramChangeOnceOpen(1, kProgramChannel);
  // A program of -1 withdraws the waiting request. The count stays at the 2 already reached: one
  // message from the first opening, one sent directly.
  sendProgramChangeOnceOpen(-1, kProgramChannel);
  w.connect();
  EXPECT_EQ(w.sent().size(), 2u);
}

// Both lists hold a known device, so each side attempts to open. A failure on one side asks the
// program to quit yet leaves the other side open, which the last two checks confirm.
TEST(MidiDevices, OpenFailuresShowTheirBoxSaveAndEndTheProgram) {
  struct Case {
    const char* what;
    int inputResult;
    int outputResult;
    const char* box;
  };
  const Case cases[] = {
      {"input", kMidiFailed, 0, "MESSAGEBOX Numero de canal 1 ERREUR INITIALISATION MIDI IN | ***Erreur MIDI In"},
      {"output", 0, kMidiFailed,
       "MESSAGEBOX Erreur MIDI OUT | There was an error opening the default MIDI OUT device!"},
      {"output already allocated with no connection held here", 0, kMidiAllocated,
       "MESSAGEBOX Erreur MIDI OUT | There was an error opening the default MIDI OUT device!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MidiWorld w;
    std::string combinations = w.keepCombinations("midi_open_failure");
    // The results have to be planted before `connect`, since the opening happens inside it; 0
    // stands for success.
    w.io->midi.sim.nextInputOpenResult = c.inputResult;
    w.io->midi.sim.nextOutputOpenResult = c.outputResult;
    CaptureStderr();
    w.connect({"USB MIDI", "Teensy MIDI"}, {"USB MIDI", "ORGUE"});
    EXPECT_NE(GetCapturedStderr().find(c.box), std::string::npos);
    EXPECT_EQ(w.organ->quitRequested.load(), 1);
    EXPECT_TRUE(std::filesystem::exists(combinations));
    EXPECT_EQ(w.io->inOpen.load(), c.inputResult ? 0 : 1);
    EXPECT_EQ(w.io->outOpen.load(), c.outputResult ? 0 : 1);
  }
}

TEST(MidiDevices, OutputPreparationFailureEndsTheProcessWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dying child runs this body again in a process of its own, with
  // scratch folders of its own: it is told the parent's in the environment.
  constexpr const char* kFolderVariable = "ORGUE_MIDI_PREPARE_FOLDER";
  // Set only when absent: the parent creates the folder and the child inherits the variable, so
  // both look at the same place. If the child made its own folder, the parent would look for the
  // saved file where nobody wrote it.
  if (!std::getenv(kFolderVariable)) setenv(kFolderVariable, makeScratchDir("midi_prepare").c_str(), 1);
  const std::string folder = std::getenv(kFolderVariable);
  for (int result : {kMidiInvalidHandle, kMidiFailed}) {
    MidiWorld w;
    // Removed in each round, so a file left by the first result cannot pass for the save of the
    // second.
    std::filesystem::remove(folder + "/orgue.ORG");
    std::string combinations = w.keepCombinationsIn(folder);
    w.io->midi.sim.nextPrepareResult = result;
    // The system reports only the low 8 bits of an exit status, hence the mask below: a code of -1
    // would be seen as 255.
    const int code = result == kMidiInvalidHandle ? kExitOutputInvalidHandle : kExitOutputPrepareFailed;
    // `connect` runs only in the child, so the parent's own world stays unconnected and the file
    // checked next can only come from the dying process. The empty pattern accepts whatever the
    // child prints.
    EXPECT_EXIT(w.connect(), testing::ExitedWithCode(code & 0xFF), "");
    EXPECT_TRUE(std::filesystem::exists(combinations));
  }
}

TEST(MidiDevices, DeviceListWindowHighlightsTheDevicesInUseAndTouchedEntries) {
  MidiWorld w;
  // Rect takes left, right, top, bottom. Inputs fill x 0 to 100 and outputs x 110 to 200, with
  // entry i between y 20i and 20i + 20; the presses below are worked out from this grid.
  for (int i = 0; i < kDeviceButtons; ++i) {
    w.organ->midiInputButtons[i].area = Rect{0, 100, 20 * i, 20 * i + 20};
    w.organ->midiOutputButtons[i].area = Rect{110, 200, 20 * i, 20 * i + 20};
  }
  w.connect({"USB MIDI", "Teensy MIDI", "Axiom"}, {"ORGUE", "Synth"});
  Display& d = *w.hd.display;
  // Writes the button states as one digit each, so "010" means that only the second entry is
  // highlighted.
  auto states = [](const Button* b, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + b[i].state);
    return s;
  };

  EXPECT_EQ(showDeviceLists(*w.organ, d, Press{kMainWindow, 400, 300}), 0);
  EXPECT_FALSE(d.window[kDeviceListWindow]);

  // On the input status label. The lists are drawn in their own window; the
  // main window is drawn in again afterwards.
  ASSERT_EQ(showDeviceLists(*w.organ, d, Press{kMainWindow, 10, 470}), 1);
  EXPECT_TRUE(d.window[kDeviceListWindow]);
  EXPECT_EQ(d.currentWindow, kMainWindow);
  EXPECT_EQ(w.organ->midiInputButtons[2].labelText(), "Axiom");
  EXPECT_EQ(states(w.organ->midiInputButtons, 3), "010");
  EXPECT_EQ(states(w.organ->midiOutputButtons, 2), "10");

  // A touched entry is highlighted alone; the devices in use stay.
  const Press onInput{kDeviceListWindow, 50, 45};
  EXPECT_EQ(touchInputList(*w.io, *w.organ, d, onInput), 1);
  EXPECT_EQ(touchOutputList(*w.io, *w.organ, d, onInput), 0);
  EXPECT_EQ(states(w.organ->midiInputButtons, 3), "001");
  // Touching an entry moves the highlight only: input 1, "Teensy MIDI", is still the open one.
  EXPECT_EQ(w.io->midi.sim.openInputIndex, 1);
  // x 150 is in the output column and y 25 in 20 to 40: output entry 1, "Synth".
  const Press onOutput{kDeviceListWindow, 150, 25};
  EXPECT_EQ(touchOutputList(*w.io, *w.organ, d, onOutput), 1);
  EXPECT_EQ(states(w.organ->midiOutputButtons, 2), "01");

  // Presses in other windows are not the list's.
  EXPECT_EQ(touchOutputList(*w.io, *w.organ, d, Press{kMainWindow, 150, 25}), 0);
}
