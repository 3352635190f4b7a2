// "action NAME ARG…" in headless scripts: the organ actions by name (see
// the README for the list). Queued by the runner, run by the main loop.
#pragma once
struct Organ;

void registerActionScriptCommands();
// Whether actions wait for the next pass.
bool scriptActionsWaiting();
// Runs the queued actions on the organ (main loop).
void runScriptActions(Organ& organ);
// "record start|stop" and "replay PATH|pause|resume|restart|stop|tempo N",
// queued with the actions (ReplayCommands.cpp); false when the words are
// wrong.
struct ScriptCommand;
bool runReplayCommand(Organ& organ, const ScriptCommand& command);
