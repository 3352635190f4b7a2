// "action NAME ARG…" in headless scripts: the organ actions by name (see
// the README for the list). Queued by the runner, run by the main loop.
#pragma once
struct Organ;

void registerActionScriptCommands();
// Whether actions wait for the next pass.
bool scriptActionsWaiting();
// Runs the queued actions on the organ (main loop).
void runScriptActions(Organ& organ);
