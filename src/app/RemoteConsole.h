// The remote as the console shows it: started from --remote, its pairing
// line on the stop panel (the address and the code, with "Masquer" and
// "Révoquer"), the code on standard error in headless runs, and its step
// in the main loop.
#pragma once
#include <string>

struct Organ;
struct Press;

// Starts the server on "ADDRESS:PORT" with the page installed with the
// program and the token file in the organ folder (the current folder).
// False with a French message when it cannot.
bool startConsoleRemote(const std::string& where, std::string* why);
// The main loop's step: the phones' requests, the code shown again when it
// changed.
void remoteConsoleStep(Organ& organ);
// The refresh: redraws the pairing line when the panel was drawn again.
// whole: the panel was redrawn whole in this refresh.
void drawRemoteLine(Organ& organ, bool whole);
// A press on the panel: "Masquer" and "Révoquer" on the pairing line.
void touchRemoteLine(Organ& organ, const Press& press);
// The menu's "Télécommande": the pairing line shown again.
void showRemoteLine(Organ& organ);
// Whether the menu offers "Télécommande".
bool remoteMenuShown();
