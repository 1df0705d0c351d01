#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tavrin::panel {

// The about box: the application icon, its name and version, and an OK button.
class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(const QIcon& icon, QWidget* parent = nullptr);

private:
    QLabel* m_iconLabel = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLabel* m_copyrightLabel = nullptr;
    QPushButton* m_okButton = nullptr;
};

}  // namespace tavrin::panel
