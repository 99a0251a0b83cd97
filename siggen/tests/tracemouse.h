#pragma once
// Real mouse events on the traces of the generator's window, as the toolkit
// delivers them. A fixture mixes it in and says which widget is a trace.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

class TraceMouse {
protected:
    virtual ~TraceMouse() = default;
    virtual QWidget *trace(int signal) const = 0;

    void send(int signal, QEvent::Type type, Qt::MouseButton button, double x, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *picture = trace(signal);
        const QPointF at(x, 10);
        QMouseEvent event(type, at, picture->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(picture, &event);
    }
    void press(int signal, Qt::MouseButton button, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(signal, QEvent::MouseButtonPress, button, x, button, modifiers);
    }
    void move(int signal, Qt::MouseButtons held, double x) { send(signal, QEvent::MouseMove, Qt::NoButton, x, held); }
    void release(int signal, Qt::MouseButton button, double x)
    {
        send(signal, QEvent::MouseButtonRelease, button, x, Qt::NoButton);
    }
    void click(int signal, Qt::MouseButton button, double x)
    {
        press(signal, button, x);
        release(signal, button, x);
    }
    void drag(int signal, Qt::MouseButton button, double from, double to)
    {
        press(signal, button, from);
        move(signal, button, to);
        release(signal, button, to);
    }
    // Press, release, double-click event, release.
    void doubleClick(int signal, Qt::MouseButton button, double x)
    {
        click(signal, button, x);
        send(signal, QEvent::MouseButtonDblClick, button, x, button);
        release(signal, button, x);
    }
};
