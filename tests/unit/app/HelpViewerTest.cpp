// The help document read as text: what the console shows of an RTF file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HelpViewer.h"

namespace {

TEST(HelpViewer, RtfReadAsParagraphs) {
  struct Case {
    const char* rtf;
    std::vector<std::string> paragraphs;
  } cases[] = {
      // Tables and destinations hold no text; \par ends a paragraph.
      {"{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\*\\generator x;}\\pard Un\\par Deux\\par}", {"Un", "Deux"}},
      // Escaped bytes stay Windows-1252; a control word's space is its own.
      {"{\\rtf1 d\\'e9monstration \\'ab T \\'bb\\par}", {"d\xe9monstration \xab T \xbb"}},
      // Bullets, tabs and escaped braces; \u with its stand-in character.
      {"{\\rtf1 \\bullet\\tab A \\{x\\}\\line \\u233?t\\'e9}", {"\x95 A {x}", "\xe9t\xe9"}},
      // Formatting words change nothing of the text.
      {"{\\rtf1\\pard\\sa240\\qc\\f1\\fs36\\b Titre\\b0\\f0\\fs24\\par}", {"Titre"}},
      // Broken input: unbalanced groups and a cut escape end quietly.
      {"{\\rtf1 a}}}\\'", {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(rtfParagraphs(c.rtf), c.paragraphs) << c.rtf;
}

}  // namespace
