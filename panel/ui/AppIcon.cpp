#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

namespace tavrin::panel {
namespace {

// Drawn on a 64-unit square and scaled, so every size is crisp.
QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    // The LED's light, a soft blue-violet glow behind everything.
    QRadialGradient glow(QPointF(44, 16), 20);
    glow.setColorAt(0.0, QColor(150, 120, 255, 230));
    glow.setColorAt(1.0, QColor(150, 120, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QPointF(44, 16), 20, 20);

    // The LED: a dome on two legs.
    painter.setBrush(QColor(90, 60, 220));
    QPainterPath dome;
    dome.moveTo(37, 22);
    dome.lineTo(37, 14);
    dome.arcTo(QRectF(37, 7, 14, 14), 180, -180);
    dome.lineTo(51, 22);
    dome.closeSubpath();
    painter.drawPath(dome);
    painter.setBrush(QColor(60, 40, 170));
    painter.drawRect(QRectF(35, 21, 18, 3));

    // The meter body.
    painter.setBrush(QColor(45, 55, 70));
    painter.setPen(QPen(QColor(20, 25, 35), 1.5));
    painter.drawRoundedRect(QRectF(6, 24, 40, 36), 6, 6);

    // Its display, showing a reading.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(160, 220, 120));
    painter.drawRoundedRect(QRectF(11, 29, 30, 14), 2, 2);
    painter.setBrush(QColor(40, 70, 30));
    for (int bar = 0; bar < 4; ++bar) {
        const double height = 4 + 2.5 * bar;
        painter.drawRect(QRectF(14 + 6.5 * bar, 41 - height, 4, height));
    }

    // Two keys.
    painter.setBrush(QColor(210, 215, 225));
    painter.drawEllipse(QPointF(18, 51), 3.5, 3.5);
    painter.drawEllipse(QPointF(34, 51), 3.5, 3.5);
    return pixmap;
}

}  // namespace

QIcon AppIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(DrawIcon(size));
    }
    return icon;
}

}  // namespace tavrin::panel
