#pragma once
// Text colours that stay readable under every palette. The windows give their boxes and labels
// their own text colours (red expressions, a green result, a maroon history, blue links). In a
// light palette those colours are used exactly. In a dark one, where the same colour would stand
// on a dark field, each is lifted to the nearest lighter tint of its hue that keeps a contrast of
// at least 4.5:1 against what it stands on.

#include <QColor>
#include <QPalette>

class QWidget;

namespace ui {

inline constexpr double kMinimumContrast = 4.5;

// The contrast ratio of two colours as the web's accessibility guidelines define it: 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour to draw `wanted` text with on `background` in a palette whose ordinary text colour
// is `paletteText`. A light palette (ordinary text darker than the background) gets `wanted` as
// it is; a dark one gets `wanted` or, when that reads worse than kMinimumContrast, the first tint
// of it towards white that reads well enough.
QColor ReadableTextColour(const QColor& wanted, const QColor& background, const QColor& paletteText);

// Sets the text colour of `role` on `widget` (QPalette::Text stands on Base, WindowText on Window),
// made readable against the widget's own palette as above.
void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);

} // namespace ui
