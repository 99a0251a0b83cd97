#pragma once
// Signal names shown as labels the user renames by clicking them. The label
// caption is the only store of a name: decoders and files read it from there.
#include <QLabel>

namespace quelb::toolkit {

class Services;

class SignalLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// Asks for the new name of a signal and makes the answer the label's
// caption; Cancel gives an empty name, as an empty answer does.
void RenameSignal(Services &services, QWidget *owner, QLabel *label);

} // namespace quelb::toolkit
