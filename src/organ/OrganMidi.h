// The organ's side of the MIDI connection: which devices it knows (the names
// its file gives), the device list (kDeviceListWindow) with its buttons, what a MIDI
// error or a request of the MIDI thread means to the console, and the
// main-loop steps that check the devices and serve the MIDI thread.
#pragma once

struct Display;
struct MidiIo;
struct MidiReader;
struct Organ;
struct Press;

// Main-loop steps, main thread. Each does nothing while no MidiIo exists.
// The organ is loaded: attaches the input handler to it, reads the device
// names into the list buttons.
void enumerateMidiDevices(Organ& organ, Display& display, MidiReader& reader);
// Checks the devices and opens the known ones, the input with reader as its
// handler's context; the status labels show it.
void openMidiDevices(Organ& organ, Display& display, MidiReader& reader);
// What the MIDI thread's requests left for the screen (a fault's box, the
// power-off), then one monitor line.
void showMonitorLine(Organ& organ, Display& display, MidiReader& reader);
// A press in kDeviceListWindow moves the highlight of the list it fell on.
void touchDeviceLists(Organ& organ, Display& display, const Press& press);
// Offered every press of the main window by the pointer dispatch: 1 when
// the press was on a status label and kDeviceListWindow was shown.
int showDeviceLists(Organ& organ, Display& display, const Press& press);

// 1 when a press in kDeviceListWindow selected an entry of that list.
int touchInputList(MidiIo& io, Organ& organ, Display& display, const Press& press);
int touchOutputList(MidiIo& io, Organ& organ, Display& display, const Press& press);

// What the MIDI thread's requests left for the screen: a fault's boxes, the
// power-off.
void serviceMidiThread(MidiIo& io, MidiReader& reader, Organ& organ, Display& display);

// A MIDI error ends the program: the organ is closed first (its
// combinations saved), then the main loop stops at its next pass.
void endForMidiError(Organ& organ);

// How the console closes an organ (its combinations saved, its recording
// stored, its keys let go), filled by app/: a MIDI error, the output lost
// and the power-off close it before they end.
extern void (*gCloseOrgan)(Organ& organ);
