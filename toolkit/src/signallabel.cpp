/*
 * A label that emits clicked on a mouse release inside it, and a rename that sets a label's
 * caption from an input box.
 */
#include "signallabel.h"

#include "services.h"

#include <QMouseEvent>

namespace quelb::toolkit {

void SignalLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

void RenameSignal(Services &services, QWidget *owner, QLabel *label)
{
    label->setText(services.inputBox(owner, QStringLiteral("Enter the new name for this signal"), {}, {}));
}

} // namespace quelb::toolkit
