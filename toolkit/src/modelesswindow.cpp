/*
 * Keeps guarded pointers to the actions and buttons that show the window. Each added trigger and
 * each factory set re-enables all of them by whether a factory exists. show makes the window
 * through the factory only when no made window is still alive.
 */
#include "modelesswindow.h"

#include <QAbstractButton>
#include <QAction>

namespace quelb::toolkit {

void ModelessWindow::addTrigger(QAction *entry)
{
    entries_.emplace_back(entry);
    connect(entry, &QAction::triggered, this, &ModelessWindow::show);
    enableTriggers();
}

void ModelessWindow::addTrigger(QAbstractButton *button)
{
    buttons_.emplace_back(button);
    connect(button, &QAbstractButton::clicked, this, &ModelessWindow::show);
    enableTriggers();
}

void ModelessWindow::setFactory(Factory factory)
{
    factory_ = std::move(factory);
    enableTriggers();
}

void ModelessWindow::enableTriggers()
{
    // A guarded pointer turns null when its object is deleted, so deleted triggers are skipped.
    for (const auto &entry : entries_)
        if (entry)
            entry->setEnabled(available());
    for (const auto &button : buttons_)
        if (button)
            button->setEnabled(available());
}

void ModelessWindow::show()
{
    if (!window_ && factory_)
        window_ = factory_();
    // With no factory yet, or a factory that gave null, showing does nothing.
    if (!window_)
        return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace quelb::toolkit
