#pragma once

namespace vellomar {

// QScintilla's accessible text box, which it makes for every one shown, counts the
// characters before the caret at every update of the view: a key at the end of a
// large text then costs time in proportion to the text. It is made only while an
// assistive tool listens, as nothing else asks for it; meanwhile a text area is an
// accessible widget like any other.

// Puts the plain stand-in before QScintilla's own; once is enough, later calls do
// nothing.
void installPlainAccessible();

// Tells whether an assistive tool listens, as the text areas learn it.
void setAssistiveToolListens(bool listens);

} // namespace vellomar
