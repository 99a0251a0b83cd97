#pragma once
// A secondary window shown beside the main window: one instance, made on
// its first showing, then shown and raised again. The menu entries and
// buttons that show it stay disabled until its program gives it a factory.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;

namespace quelb::toolkit {

class ModelessWindow : public QObject {
    Q_OBJECT
public:
    // Makes the window; its parent should be the owner, with the Qt::Window flag.
    using Factory = std::function<QWidget *()>;

    explicit ModelessWindow(QObject *parent = nullptr) : QObject(parent) {}

    void addTrigger(QAction *entry);
    void addTrigger(QAbstractButton *button);
    void setFactory(Factory factory);
    bool available() const { return static_cast<bool>(factory_); }

    void show();
    // The window once made, else null.
    QWidget *window() const { return window_; }

private:
    void enableTriggers();

    Factory factory_;
    QPointer<QWidget> window_;
    std::vector<QPointer<QAction>> entries_;
    std::vector<QPointer<QAbstractButton>> buttons_;
};

} // namespace quelb::toolkit
