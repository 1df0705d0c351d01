/*
 * Builds the about box in its constructor, placing fixed children by dialog units converted to
 * pixels.
 */
#include "ui/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "logic/PanelTexts.h"
#include "ui/DialogUnits.h"

namespace tavrin::panel {

// Laid out from its template in dialog units: 262 x 54, icon at 11,17, two lines of text at
// 40,10 and 40,25, OK at 205,7.
CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* parent) : QDialog(parent)
{
    // Must come before the units are made: they are measured from this font, and the child widgets
    // inherit it.
    setFont(DialogFont());
    const DialogUnits units(font());
    setWindowTitle(QString::fromLatin1(texts::kAboutCaption));
    setWindowIcon(icon);
    setFixedSize(units.Size(262, 54));

    // The icon's position is in dialog units but its size is the style's pixel metric, so the
    // picture does not grow with the font.
    const int iconSize = style()->pixelMetric(QStyle::PM_LargeIconSize);
    // The dialog is the parent of each child widget and deletes it.
    m_iconLabel = new QLabel(this);
    m_iconLabel->setPixmap(icon.pixmap(iconSize, iconSize));
    m_iconLabel->setGeometry(units.X(11), units.Y(17), iconSize, iconSize);

    m_versionLabel = new QLabel(QString::fromLatin1(texts::kAboutVersion), this);
    m_versionLabel->setGeometry(units.Rect(40, 10, 160, 8));
    m_copyrightLabel = new QLabel(QString::fromLatin1(texts::kAboutCopyright), this);
    m_copyrightLabel->setGeometry(units.Rect(40, 25, 160, 8));

    m_okButton = new QPushButton(QString::fromLatin1(texts::kOk), this);
    m_okButton->setGeometry(units.Rect(205, 7, 50, 16));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tavrin::panel
