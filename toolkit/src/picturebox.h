#pragma once
// A picture box that keeps its drawing: everything is drawn into an image that
// the window system repaints from. Coordinates are pixels or twips; a print
// position places text; the invert mode draws hairlines that a second drawing
// erases.
#include <QImage>
#include <QWidget>

namespace quelb::toolkit {

class PictureBox : public QWidget {
    Q_OBJECT
public:
    enum class Scale { Pixels, Twips };
    enum class DrawMode { Copy, Invert };

    explicit PictureBox(QWidget *parent = nullptr);

    void setScale(Scale scale) { scale_ = scale; }
    void setDrawMode(DrawMode mode) { drawMode_ = mode; }
    void setPenWidth(int pixels) { penWidth_ = pixels; }
    void setDotted(bool dotted) { dotted_ = dotted; }
    void setForeColor(const QColor &color) { foreColor_ = color; }
    void setBackColor(const QColor &color);
    QColor backColor() const { return backColor_; }

    // Keeping off: what is drawn is shown but not kept; the next drawing with
    // keeping on starts again from the kept image.
    void setKeeping(bool keep);
    bool keeping() const { return keeping_; }

    // Fills with the back colour and puts the print position at the top left.
    void clear();
    void line(double x1, double y1, double x2, double y2, const QColor &color);
    void box(double x1, double y1, double x2, double y2, const QColor &color, bool filled);
    void circle(double x, double y, double radius, const QColor &color);
    // Draws a picture stretched over the whole box.
    void setPicture(const QImage &picture);

    // Text at the print position in the fore colour; with newLine the position
    // then goes to the start of the next line, else behind the text.
    void print(const QString &text, bool newLine = true);
    double currentX = 0;
    double currentY = 0;

    const QImage &image() const { return image_; }

    // Mouse buttons as a mask: 1 left, 2 right, 4 middle.
    static int buttonMask(Qt::MouseButtons buttons);
    // The keyboard modifiers held at the last press.
    Qt::KeyboardModifiers pressModifiers() const { return pressModifiers_; }

signals:
    // x and y in the box's scale; button: the pressed or released button,
    // for a move the buttons held.
    void mouseDown(int button, double x, double y);
    void mouseMove(int button, double x, double y);
    void mouseUp(int button, double x, double y);
    // A double click; without a receiver it counts as a press, as Qt does.
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Qt::KeyboardModifiers pressModifiers_;
    void ensureSize();
    // Before each drawing: back to the kept image once keeping is on again.
    void beginDrawing();
    double toPixels(double value) const;
    double toUnits(double pixels) const;
    template <typename Draw>
    void draw(const QColor &color, Draw &&drawing);

    QImage image_;                // what is shown
    QImage kept_;                 // the kept image while keeping is off
    bool keeping_ = true;
    bool unkeptShown_ = false;    // image_ shows drawing that was not kept
    Scale scale_ = Scale::Pixels;
    DrawMode drawMode_ = DrawMode::Copy;
    int penWidth_ = 1;
    bool dotted_ = false;
    QColor foreColor_ = Qt::black;
    QColor backColor_ = Qt::white;
};

} // namespace quelb::toolkit
