#include "ui/CQX7300ControlPanelDlg.h"

#include <chrono>

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "logic/PanelTexts.h"
#include "ui/AppIcon.h"
#include "ui/CAboutDlg.h"
#include "ui/DialogUnits.h"

namespace tavrin::panel {
namespace {

// The library is driven by this timer alone: one polling cycle per tick.
constexpr std::chrono::milliseconds kTickPeriod(100);

void ShowMessageBox(QWidget* owner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

// Template 102, in dialog units: the boxes and buttons in tab order, then the labels.
struct BoxPlace {
    int y;
    const char* label;
};
constexpr std::array<BoxPlace, 5> kBoxes = {{
    {7, "LED Wavelength Option 1 (nm):"},
    {25, "LED Wavelength Option 2 (nm):"},
    {43, "LED Wavelength Option 3 (nm):"},
    {61, "LED Wavelength Option 4 (nm):"},
    {79, "LED Wavelength Option 5 (nm):"},
}};

}  // namespace

CQX7300ControlPanelDlg::CQX7300ControlPanelDlg(LibraryServices& services, QWidget* parent)
    : QDialog(parent),
      m_hIcon(AppIcon()),
      m_logic(services, m_view, [this](Key key) { return m_keys.IsDown(key); }),
      m_messageBox(ShowMessageBox)
{
    setWindowTitle(QString::fromLatin1(texts::kWindowTitle));
    setWindowIcon(m_hIcon);
    // A main window in its own right: shown in the task bar, with a caption and a close box,
    // a fixed frame and no help button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    CreateControls();

    connect(&m_timer, &QTimer::timeout, this, &CQX7300ControlPanelDlg::OnTimer);
    connect(m_setValuesButton, &QPushButton::clicked, this, &CQX7300ControlPanelDlg::OnSetValues);
    // "Exit" asks to close, as the close box does; the cancel rule decides.
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);

    // There is no system menu to extend here, so the about box sits in the dialog's context
    // menu and on F1.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CQX7300ControlPanelDlg::OnAbout);
}

void CQX7300ControlPanelDlg::CreateControls()
{
    setFont(DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.Size(183, 121));

    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        auto* box = new QLineEdit(this);
        box->setGeometry(units.Rect(123, kBoxes[i].y, 53, 14));
        m_setPointBoxes[i] = box;
    }
    m_setValuesButton = new QPushButton(QString::fromLatin1(texts::kSetValues), this);
    m_setValuesButton->setGeometry(units.Rect(124, 99, 52, 15));
    m_exitButton = new QPushButton(QString::fromLatin1(texts::kExit), this);
    m_exitButton->setGeometry(units.Rect(6, 99, 50, 16));
    m_exitButton->setDefault(true);
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        auto* label = new QLabel(QString::fromLatin1(kBoxes[i].label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(units.Rect(7, kBoxes[i].y, 113, 14));
        m_setPointLabels[i] = label;
    }

    QWidget* previous = m_setPointBoxes[0];
    for (QWidget* next :
         {static_cast<QWidget*>(m_setPointBoxes[1]), static_cast<QWidget*>(m_setPointBoxes[2]),
          static_cast<QWidget*>(m_setPointBoxes[3]), static_cast<QWidget*>(m_setPointBoxes[4]),
          static_cast<QWidget*>(m_setValuesButton), static_cast<QWidget*>(m_exitButton)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    m_setPointBoxes[0]->setFocus();
}

void CQX7300ControlPanelDlg::SetMessageBox(MessageBoxFunction messageBox)
{
    m_messageBox = std::move(messageBox);
}

bool CQX7300ControlPanelDlg::OnInitDialog()
{
    if (!m_logic.OnInitDialog()) {
        // Asks to close, through the cancel handler like every close; after a failed start the
        // cancel rule lets it through whatever keys are down.
        reject();
        return !m_bEnded;
    }
    m_timer.start(kTickPeriod);
    return true;
}

int CQX7300ControlPanelDlg::DoModal()
{
    if (!OnInitDialog()) {
        return QDialog::Rejected;
    }
    return exec();
}

void CQX7300ControlPanelDlg::OnTimer()
{
    m_logic.OnTimer();
}

void CQX7300ControlPanelDlg::OnSetValues()
{
    m_logic.OnSetValues();
}

void CQX7300ControlPanelDlg::OnAbout()
{
    CAboutDlg about(m_hIcon, this);
    about.exec();
}

void CQX7300ControlPanelDlg::accept()
{
    // OK, as Enter may make of it, does nothing.
}

void CQX7300ControlPanelDlg::reject()
{
    if (!m_logic.CancelAllowed()) {
        return;
    }
    m_timer.stop();
    m_bEnded = true;
    QDialog::reject();
}

void CQX7300ControlPanelDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(QString::fromLatin1(texts::kAboutMenuItem), this,
                   &CQX7300ControlPanelDlg::OnAbout);
    menu.exec(event->globalPos());
}

void CQX7300ControlPanelDlg::View::ShowMessage(const std::string& text, const std::string& caption)
{
    m_dialog.m_messageBox(&m_dialog, QString::fromStdString(text), QString::fromStdString(caption));
}

void CQX7300ControlPanelDlg::View::SetBoxText(int box, const std::string& text)
{
    m_dialog.SetPointBox(box)->setText(QString::fromStdString(text));
}

std::u16string CQX7300ControlPanelDlg::View::BoxText(int box) const
{
    return m_dialog.SetPointBox(box)->text().toStdU16String();
}

}  // namespace tavrin::panel
