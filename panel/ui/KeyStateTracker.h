#pragma once

#include <QObject>

#include "logic/CControlPanelLogic.h"

namespace tavrin::panel {

// Tells whether Escape or Enter is down, from the key events the application delivers.
// Installed on the application, it sees a key press before the widget that acts on it, so a
// close that the key itself sets off finds the key down.
class KeyStateTracker : public QObject {
public:
    explicit KeyStateTracker(QObject* parent = nullptr);
    ~KeyStateTracker() override;

    bool IsDown(Key key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_escapeDown = false;
    bool m_enterDown = false;
};

}  // namespace tavrin::panel
