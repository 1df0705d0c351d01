/*
 * Keeps one flag for Escape and one shared by Return and Enter, fed by an event filter on the
 * application object. The constructor installs the filter, eventFilter updates the flags from key
 * presses and releases, and IsDown only reads them. The application object has to exist before the
 * tracker, or nothing feeds the flags.
 */
#include "ui/KeyStateTracker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace tavrin::panel {

KeyStateTracker::KeyStateTracker(QObject* parent) : QObject(parent)
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

KeyStateTracker::~KeyStateTracker()
{
    // The application object may already be gone by now, so the pointer is asked for again.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool KeyStateTracker::IsDown(Key key) const
{
    return key == Key::Escape ? m_escapeDown : m_enterDown;
}

bool KeyStateTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const bool down = event->type() == QEvent::KeyPress;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                m_escapeDown = down;
            } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_enterDown = down;
            }
            break;
        }
        case QEvent::ApplicationDeactivate:
            // A key released while another program has the focus never reaches us; forgetting
            // it here keeps a stale "down" from refusing every later close.
            m_escapeDown = false;
            m_enterDown = false;
            break;
        default:
            break;
    }
    // The base filter returns false, so the event still goes on to its widget.
    return QObject::eventFilter(watched, event);
}

}  // namespace tavrin::panel
