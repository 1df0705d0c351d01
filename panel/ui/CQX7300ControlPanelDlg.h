#pragma once

#include <array>
#include <functional>

#include <QDialog>
#include <QIcon>
#include <QTimer>

#include "logic/CControlPanelLogic.h"
#include "ui/KeyStateTracker.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin::panel {

// The control panel's one dialog: five boxes with the selected meter's LED wavelength
// options, "Set Values" and "Exit". It shows and collects values; the logic decides what the
// library is told.
class CQX7300ControlPanelDlg : public QDialog {
public:
    // Shows a message box; replaced in tests so that nothing waits for a user.
    using MessageBoxFunction =
        std::function<void(QWidget* owner, const QString& text, const QString& caption)>;

    explicit CQX7300ControlPanelDlg(LibraryServices& services, QWidget* parent = nullptr);

    void SetMessageBox(MessageBoxFunction messageBox);

    // Binds the library and starts the timer; after a failure asks to close. False when the
    // dialog closed during its start.
    bool OnInitDialog();

    // Starts the dialog and runs it until it closes.
    int DoModal();

    void OnTimer();
    void OnSetValues();
    void OnAbout();

    const CControlPanelLogic& Logic() const { return m_logic; }
    QLineEdit* SetPointBox(int box) const
    {
        return m_setPointBoxes.at(static_cast<std::size_t>(box));
    }
    QPushButton* SetValuesButton() const { return m_setValuesButton; }
    QPushButton* ExitButton() const { return m_exitButton; }
    bool TimerRunning() const { return m_timer.isActive(); }

public:
    void accept() override;
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The dialog as the logic sees it.
    class View : public PanelView {
    public:
        explicit View(CQX7300ControlPanelDlg& dialog) : m_dialog(dialog) {}
        void ShowMessage(const std::string& text, const std::string& caption) override;
        void SetBoxText(int box, const std::string& text) override;
        std::u16string BoxText(int box) const override;

    private:
        CQX7300ControlPanelDlg& m_dialog;
    };

    void CreateControls();

    QIcon m_hIcon;
    KeyStateTracker m_keys;
    View m_view{*this};
    CControlPanelLogic m_logic;
    MessageBoxFunction m_messageBox;
    QTimer m_timer;
    bool m_bEnded = false;  // closed before it ever ran modally

    // Boxes for option slots 0 to 4 (controls 1000, 1001, 1003, 1004, 1005).
    std::array<QLineEdit*, CControlPanelLogic::kSetPointCount> m_setPointBoxes{};
    std::array<QLabel*, CControlPanelLogic::kSetPointCount> m_setPointLabels{};
    QPushButton* m_setValuesButton = nullptr;
    QPushButton* m_exitButton = nullptr;
};

}  // namespace tavrin::panel
