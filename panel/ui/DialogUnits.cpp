/*
 * Turns dialog units into pixels for a given font: a quarter of its average letter width across,
 * an eighth of its height down.
 */
#include "ui/DialogUnits.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>

namespace tavrin::panel {
namespace {

constexpr double kDialogFontPoints = 8.0;

// x * numerator / denominator, rounded to the nearest pixel.
int Scale(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    // Half the denominator rounds non-negative values: 11 units at letter width 6 give (66 + 2) /
    // 4 = 17.
    return static_cast<int>((product + denominator / 2) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Averages 52 letters with rounding: 340 pixels give (13 + 1) / 2 = 7. The minimum of 1 keeps
    // sizes from collapsing to zero.
    m_charWidth = std::max(1, (alphabetWidth / 26 + 1) / 2);
    m_charHeight = std::max(1, metrics.height());
}

int DialogUnits::X(int units) const
{
    return Scale(units, m_charWidth, 4);
}

int DialogUnits::Y(int units) const
{
    return Scale(units, m_charHeight, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    // Position and width are rounded separately, so a right edge can differ by a pixel from X(x +
    // width).
    return QRect(X(x), Y(y), X(width), Y(height));
}

QSize DialogUnits::Size(int width, int height) const
{
    return QSize(X(width), Y(height));
}

QFont DialogFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(kDialogFontPoints);
    return font;
}

}  // namespace tavrin::panel
