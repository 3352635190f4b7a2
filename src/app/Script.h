// Headless scripts: one command a line, '#' starts a comment. The runner
// hands the next command to whatever waits for input: the main loop's pump
// step, or a delay or prompt inside a handler.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform { struct WindowSystem; }
struct Display;

struct ScriptCommand {
  int line = 0;
  std::vector<std::string> words;
};

// A subsystem's own script command (MIDI, port, file chooser). Returns false
// when the words are wrong.
using ScriptHandler = std::function<bool(const ScriptCommand&)>;
void registerScriptCommand(const std::string& name, ScriptHandler handler);

// Reads the script; false (with a message on standard error) when it cannot.
bool loadScript(const std::string& path, const std::string& baseDir);
// Commands at the top of the script that describe what is plugged in before
// the program starts (device lists, port status) are run at once.
void runScriptPreamble();
// Connects the runner to the scripted window backend.
void attachScript(platform::WindowSystem& ws, Display& display);
// The services' own commands: "choose PATH" and "cancel" answer the file
// chooser; "midi-in-devices", "midi-out-devices", "midi-out-fail" and "midi"
// drive the simulated MIDI devices.
void registerChooserScriptCommands();
void registerMidiScriptCommands();
// Parses one line (exposed for tests); false for an empty or comment line.
bool parseScriptLine(const std::string& text, ScriptCommand& out);
