#pragma once
// An option button whose caption wraps onto further lines inside its box, as
// the window layouts expect of long captions; clicking anywhere on it selects it.
#include <QRadioButton>

namespace quelb::toolkit {

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    OptionButton(const QString &text, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace quelb::toolkit
