// The console's own controls besides stops and combinations: TACET, the
// SENSITIF / CLASSIQUE switch, the CP counter, the expression bar, the
// note-on mode label, the pulse generator with its sliders, the volume
// slider. Each sends its state to the sampler on the command channel.
#pragma once
#include <cstdint>
struct Organ;
struct Display;
struct Press;
struct OrganMidiShared;
struct Slider;

// Controllers of the console messages on the command channel.
constexpr int kTacetController = 12;
constexpr int kExpressionController = 13;
constexpr int kProgramController = 14;
constexpr int kSensitifVelocity = 100;
constexpr int kMaxProgramNumber = 32;
constexpr int kExpressionSteps = 20;

// Pointer handlers; each acts only on a press in its own area.
void touchTacet(Organ& organ, const Press& press);
void touchSensitif(Organ& organ, const Press& press);
void touchProgramUp(Organ& organ, const Press& press);
void touchProgramDown(Organ& organ, const Press& press);
void touchExpression(Organ& organ, const Press& press);
void touchNoteOnMode(Organ& organ, const Press& press);
void touchPulseSliders(Organ& organ, Display& display, const Press& press);
void touchVolumeSlider(Organ& organ, Display& display, const Press& press);
// "Tr+" and "Tr-": 1 when the press fell on the button.
int touchTransposeUp(Organ& organ, Display& display, const Press& press);
int touchTransposeDown(Organ& organ, Display& display, const Press& press);
// The expression gauge: blue empty, grey filled up to the value, the value written.
void drawExpressionGauge(Organ& organ, Display& display);

// A press inside the slider sets its value from the press position and
// draws it with the value written; false when the press is elsewhere.
bool touchSlider(Display& display, Slider& slider, const Press& press);
// Fill, bar and title; limits the value to minimum..maximum first.
void drawSlider(Display& display, Slider& slider);
// Main-loop steps: the stop-learning prompt of a right press, and the pulse
// generator at the given time.
void waitForRegisterCommand(Organ& organ, Display& display);
void pulseStep(Organ& organ, Display& display, long centiseconds);
// When the pulse light next changes, in milliseconds of the clock pulseStep
// is given (centiseconds x 10); -1 while it is not shown.
int64_t pulseDeadlineMs(const Organ& organ);
