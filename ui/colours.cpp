/*
 * Fits a wanted text colour to a widget's own palette. SetTextColour looks up the field behind the
 * role, and ReadableTextColour measures contrast there, blending towards white only in a dark
 * palette. The outcome is written back to that widget's palette.
 */
#include "ui/colours.h"

#include <QWidget>

#include <cmath>

namespace ui {

namespace {

// Turns an sRGB channel in 0 to 1 into linear light, since luminance weights only hold for linear
// values.
double Channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto blend = [share](double x, double y) { return x + (y - x) * share; };
    return QColor::fromRgbF(static_cast<float>(blend(a.redF(), b.redF())),
                            static_cast<float>(blend(a.greenF(), b.greenF())),
                            static_cast<float>(blend(a.blueF(), b.blueF())));
}

QPalette::ColorRole BackgroundOf(QPalette::ColorRole role) {
    switch (role) {
    case QPalette::Text:
        return QPalette::Base;
    case QPalette::ButtonText:
        return QPalette::Button;
    default:
        return QPalette::Window;
    }
}

} // namespace

// Argument order doesn't matter; the 0.05 keeps the divisor above zero on black, so white on black
// gives 1.05 / 0.05 = 21.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextColour(const QColor& wanted, const QColor& background, const QColor& paletteText) {
    // Equal luminance counts as light, leaving the wanted colour untouched.
    const bool dark = Luminance(paletteText) > Luminance(background);
    if (!dark || ContrastRatio(wanted, background) >= kMinimumContrast)
        return wanted;
    // Twenty steps towards white: the last is white itself, which reads on any dark background.
    constexpr int kSteps = 20;
    for (int step = 1; step < kSteps; ++step) {
        // Maroon (128, 0, 0) on black starts near 1.9; step 8, 40% towards white, is the first to
        // pass, near 5.0.
        const QColor tint = Mix(wanted, Qt::white, static_cast<double>(step) / kSteps);
        if (ContrastRatio(tint, background) >= kMinimumContrast)
            return tint;
    }
    return Qt::white;
}

void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    const QColor background = palette.color(BackgroundOf(role));
    // The role's current colour serves as the ordinary text colour, so it is read before being
    // replaced.
    palette.setColor(role, ReadableTextColour(colour, background, palette.color(role)));
    widget->setPalette(palette);
}

} // namespace ui
