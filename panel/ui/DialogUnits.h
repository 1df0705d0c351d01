#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace tavrin::panel {

// Dialog units, as dialog templates give positions and sizes: a quarter of the dialog font's
// average character width across, an eighth of its character height down. Laying a dialog
// out in them keeps its proportions whatever font and screen it meets.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

    int AverageCharWidth() const { return m_charWidth; }
    int CharHeight() const { return m_charHeight; }

private:
    int m_charWidth;   // [px] average width of the letters A-Z, a-z, rounded
    int m_charHeight;  // [px] line height of the font
};

// The dialog font: the desktop's user-interface font at 8 points.
QFont DialogFont();

}  // namespace tavrin::panel
