// "action NAME ARG…", "record …" and "replay …" in headless scripts: the
// organ actions by name (see the README for the list), the recorder and the
// replay. Each command is posted as a request in the script's own ring of
// the engine.
#pragma once
struct Engine;
struct Request;

void registerActionScriptCommands(Engine& engine);
// What the engine's action answered for a script's request: the line's
// complaint on standard error when it failed or could not be read.
void reportScriptRequest(const Request& request, int result);
