#pragma once

namespace stakeboard::ui {

class TextObject;

// Makes `text` bold or not, with no other style. A `size` above 0 also sets its text size in pixels; 0
// keeps the theme's text size it was made with.
void SetCanvasTextFontSize(TextObject* text, int size, bool bold);

}  // namespace stakeboard::ui
