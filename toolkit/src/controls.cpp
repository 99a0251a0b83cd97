#include "controls.h"

#include <QSignalBlocker>

namespace quelb::toolkit {

void selectAndRun(QComboBox *list, int index, const std::function<void()> &click)
{
    {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(index);
    }
    if (index >= 0 && list->currentIndex() == index)
        click();
}

void checkAndRun(QAbstractButton *option, const std::function<void()> &click)
{
    {
        const QSignalBlocker blocker(option);
        option->setChecked(true);
    }
    click();
}

} // namespace quelb::toolkit
