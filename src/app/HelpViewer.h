// The documentation, shown by the console itself: the help document of the
// working folder ("help.rtf") read as text and laid out in pages over the
// first screen, turned and closed by touch. A console PC need not have a
// word processor, a browser or even a desktop; it always has the console.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The text of an RTF document as Windows-1252 paragraphs: groups that hold
// no text (font and colour tables, pictures, destinations) are skipped,
// escaped characters are decoded, \par and \line end a paragraph, \tab and
// bullets read as such. Anything else of the format is left out.
std::vector<std::string> rtfParagraphs(std::string_view rtf);

// Shows "help.rtf" of the current folder until the organist touches FERMER
// (or types Esc); nothing when the file cannot be read. The panel is drawn
// again afterwards.
void showHelp();
