/*
 * Checks a shown window's layout by walking its widget tree into a flat list of placed controls,
 * each with the area its ancestors leave visible. LayoutDefects then reports controls cut by that
 * area, text that does not fit its room, overlaps between controls that show text or take clicks
 * unless the pair is listed as stacked on purpose, and scale labels closer together than a blank.
 * Each defect is a sentence naming the control through DescribeControl. SizeDefects separately
 * checks whether the window's size drifts while events are processed.
 */
#include "layoutcheck.h"

#include "controls.h"
#include "optionbutton.h"
#include "picturebox.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>
#include <typeinfo>

namespace quelb::toolkit {

namespace {

// A control seen by the check: where it shows in window coordinates, and the
// part of the window its parents leave visible.
struct Placed {
    QWidget *control;
    // Window coordinates at full size, even where the parents clip it.
    QRect rect;
    // The intersection of every ancestor's rectangle, in window coordinates.
    QRect visibleArea;
};

// Widgets whose inner parts are their own business: the check treats them as
// one control.
bool isComposite(const QWidget *w)
{
    // Their children, such as viewports and scroll bars, are not walked.
    return qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w);
}

// A plain container draws nothing of its own.
bool isContainer(const QWidget *w)
{
    // Only the exact class QWidget counts; a subclass such as Frame is listed and checked as a
    // control.
    return qstrcmp(w->metaObject()->className(), "QWidget") == 0;
}

// Depth-first in child-list order, so a parent is listed before its children.
void collect(QWidget *window, QWidget *parent, const QRect &visibleArea, std::vector<Placed> &controls)
{
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // A hidden, empty or top-level child is skipped along with everything inside it.
        if (w == nullptr || w->isWindow() || !w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0)
            continue;
        const QRect rect(w->mapTo(window, QPoint(0, 0)), w->size());
        // A container is not listed but is still walked, so its children are.
        if (!isContainer(w))
            controls.push_back({w, rect, visibleArea});
        if (!isComposite(w))
            collect(window, w, visibleArea & rect, controls);
    }
}

QString plainText(const QString &text)
{
    // Rich text goes through a document so that tags do not count toward the measured width.
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A caption as drawn: the mnemonic marks are not shown.
QString withoutMnemonic(QString text)
{
    // A doubled ampersand is a literal one: it is parked as \x01 while single marks go, then put
    // back, so "&Save && Exit" becomes "Save & Exit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString text(const QWidget *w)
{
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return withoutMnemonic(b->text());
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return plainText(l->text());
    if (const auto *g = qobject_cast<const QGroupBox *>(w))
        return withoutMnemonic(g->title());
    if (const auto *f = qobject_cast<const Frame *>(w))
        return f->caption();
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    // Other widgets have no text here, so fitting skips them and DescribeControl gives only the
    // class name.
    return {};
}

bool takesClicksOrShowsText(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w))
        return !l->text().trimmed().isEmpty() || !l->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSlider *>(w)
        || qobject_cast<const QProgressBar *>(w) || qobject_cast<const QGroupBox *>(w)
        || qobject_cast<const Frame *>(w) || qobject_cast<const PictureBox *>(w);
}

QString where(const QRect &r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The size the text needs on one line per line break, or wrapped at `width`.
QSize textSize(const QFontMetrics &metrics, const QString &text, int width, bool wrap)
{
    // The very tall rectangle leaves the height unbounded, so only the width wraps.
    if (wrap)
        return metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text).size();
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
    // Height runs from the top of the first line to the baseline of the last: two lines in a font
    // of height 16 and ascent 13 need 29 px.
    return {widest, metrics.height() * int(lines.size() - 1) + metrics.ascent()};
}

QString fitDefect(const QWidget *w, const QString &shown, const QRect &room, bool wrap)
{
    // Blank text needs no room and never reports.
    if (shown.trimmed().isEmpty())
        return {};
    const QFontMetrics metrics(w->font());
    const QSize needed = textSize(metrics, shown, room.width(), wrap);
    if (needed.width() <= room.width() && needed.height() <= room.height())
        return {};
    return QStringLiteral("%1 does not fit: it needs %2x%3 px, has %4x%5")
        .arg(DescribeControl(w)).arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
}

void textDefects(QWidget *w, QStringList &defects)
{
    const auto add = [&defects](const QString &defect) {
        if (!defect.isEmpty())
            defects << defect;
    };
    // One style option serves the radio, check box and option button lookups below.
    QStyleOptionButton option;
    option.initFrom(w);
    if (const auto *label = qobject_cast<QLabel *>(w)) {
        if (label->pixmap().isNull()) {
            // The label's margin is taken off every side of its contents rectangle.
            const int margin = label->margin();
            add(fitDefect(w, text(w), label->contentsRect().adjusted(margin, margin, -margin, -margin),
                          label->wordWrap()));
        }
    } else if (qobject_cast<OptionButton *>(w)) {
        const QRect indicator = w->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, w);
        // An OptionButton's caption starts one pixel past the indicator plus the style's label
        // spacing and is measured wrapped over the full height.
        const int left = indicator.right() + w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) + 1;
        add(fitDefect(w, text(w), QRect(left, 0, w->width() - left, w->height()), true));
    } else if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)) {
        const auto element = qobject_cast<QRadioButton *>(w) ? QStyle::SE_RadioButtonContents
                                                              : QStyle::SE_CheckBoxContents;
        // Plain radio buttons and check boxes are measured on one line inside the style's contents
        // rectangle.
        add(fitDefect(w, text(w), w->style()->subElementRect(element, &option, w), false));
    } else if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) {
        // The bevel is two pixels a side; the caption may use the rest. A
        // button class of our own draws its caption wrapped.
        const bool wraps = qobject_cast<QPushButton *>(w) && typeid(*w) != typeid(QPushButton);
        add(fitDefect(w, text(w), w->rect().adjusted(2, 2, -2, -2), wraps));
    } else if (qobject_cast<QGroupBox *>(w)) {
        add(fitDefect(w, text(w), w->rect().adjusted(8, 0, -8, 0), false));
    } else if (qobject_cast<Frame *>(w)) {
        // Frame draws its caption from x = 6 with 2 px padding, so the text starts at 8.
        add(fitDefect(w, text(w), w->rect().adjusted(8, 0, -2, 0), false));
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox comboOption;
        comboOption.initFrom(combo);
        comboOption.editable = combo->isEditable();
        comboOption.frame = combo->hasFrame();
        comboOption.subControls = QStyle::SC_All;
        // The edit field is where the current entry shows, without the drop-down arrow.
        const QRect field = w->style()->subControlRect(QStyle::CC_ComboBox, &comboOption,
                                                       QStyle::SC_ComboBoxEditField, combo);
        const QFontMetrics metrics(w->font());
        QStringList unfit;
        // Every entry is measured, not only the current one; the defect names the first that is
        // too wide and counts them all.
        for (int i = 0; i < combo->count(); ++i)
            if (metrics.horizontalAdvance(combo->itemText(i).trimmed()) > field.width())
                unfit << combo->itemText(i);
        if (!unfit.isEmpty())
            defects << QStringLiteral("%1: entry \"%2\" does not fit its %3 px (%4 entries do not)")
                           .arg(DescribeControl(w), unfit.front())
                           .arg(field.width())
                           .arg(unfit.size());
    } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        // A view without a model, or one that may scroll sideways, is skipped; only column 0 under
        // the root index is checked.
        if (view->model() == nullptr || view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return;
        // The viewport width is the room left inside the frame and any vertical scroll bar.
        const int room = view->viewport()->width();
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (view->sizeHintForIndex(index).width() > room)
                defects << QStringLiteral("%1: entry \"%2\" does not fit its %3 px")
                               .arg(DescribeControl(w), index.data().toString())
                               .arg(room);
        }
    }
}

// The part of a control a person sees: a label shows only its text, where
// its alignment puts it.
QRect footprint(const Placed &c)
{
    const auto *label = qobject_cast<const QLabel *>(c.control);
    // Anything but a text label counts its whole visible rectangle.
    if (label == nullptr || !label->pixmap().isNull())
        return c.rect & c.visibleArea;
    const QRect room = label->contentsRect();
    const QSize size = textSize(QFontMetrics(label->font()), text(label), room.width(), label->wordWrap());
    const QRect shown = QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, room);
    // The aligned text box is moved to window coordinates and clipped to the label and to the
    // visible area.
    return shown.translated(c.rect.topLeft()) & c.rect & c.visibleArea;
}

bool isAncestor(const QWidget *ancestor, const QWidget *w)
{
    // Walks upward from the parent, so a widget is never its own ancestor.
    for (const QWidget *p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

// Where a one-line label's ink shows, in window coordinates: its line where
// the alignment puts it, the glyphs on the line's baseline.
QRectF ink(const Placed &c)
{
    // Only scaleDefects calls this, and it passes text labels alone.
    const auto *label = static_cast<const QLabel *>(c.control);
    const QFontMetricsF metrics(label->font());
    const QString shown = text(label);
    const int margin = label->margin();
    const QRectF room = QRectF(label->contentsRect()).adjusted(margin, margin, -margin, -margin);
    const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    // The share of the spare room left of and above the line.
    const double before = (align & Qt::AlignRight) ? 1 : (align & Qt::AlignHCenter) ? 0.5 : 0;
    const double above = (align & Qt::AlignBottom) ? 1 : (align & Qt::AlignVCenter) ? 0.5 : 0;
    const QPointF line(room.left() + before * (room.width() - metrics.horizontalAdvance(shown)),
                       room.top() + above * (room.height() - metrics.height()));
    // The tight box is relative to the baseline, so the ascent moves it down from the line's top.
    return metrics.tightBoundingRect(shown).translated(QPointF(c.rect.topLeft()) + line
                                                       + QPointF(0, metrics.ascent()));
}

// The larger of the horizontal and the vertical space between two boxes,
// negative when they overlap.
double clearance(const QRectF &a, const QRectF &b)
{
    // Example: boxes spanning 0..10 and 15..30 across, with rows that overlap, give 5; a negative
    // value means they overlap both ways.
    return std::max({a.left() - b.right(), b.left() - a.right(), a.top() - b.bottom(), b.top() - a.bottom()});
}

void scaleDefects(const std::vector<Placed> &controls, const LabelScale &scale, QStringList &defects)
{
    struct ScaleLabel {
        const Placed *placed;
        QRectF ink;
        double blank;
    };
    std::vector<ScaleLabel> labels;
    for (const Placed &c : controls) {
        const auto *label = qobject_cast<const QLabel *>(c.control);
        // Scale labels are text labels with something visible whose parent's description starts
        // with scale.within.
        if (label != nullptr && label->pixmap().isNull() && !text(label).trimmed().isEmpty()
            && !(c.rect & c.visibleArea).isEmpty() && label->parentWidget() != nullptr
            && DescribeControl(label->parentWidget()).startsWith(scale.within))
            labels.push_back({&c, ink(c), QFontMetricsF(label->font()).horizontalAdvance(QLatin1Char(' '))});
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const ScaleLabel &a = labels[i], &b = labels[j];
            // The wider of the two fonts' space widths is the least gap allowed between their ink.
            const double blank = std::max(a.blank, b.blank);
            const double gap = clearance(a.ink, b.ink);
            if (gap < blank)
                defects << QStringLiteral("%1 %2 is %3 px from %4 %5 on the scale in %6, less than a blank (%7 px)")
                               .arg(DescribeControl(a.placed->control), where(a.placed->rect))
                               .arg(gap, 0, 'f', 1)
                               .arg(DescribeControl(b.placed->control), where(b.placed->rect), scale.within)
                               .arg(blank, 0, 'f', 1);
        }
}

bool stackedOnPurpose(const QString &a, const QString &b, const std::vector<StackedPair> &stacked)
{
    // Prefixes match in either order, so a pair may be listed either way round.
    for (const StackedPair &pair : stacked)
        if ((a.startsWith(pair.first) && b.startsWith(pair.second))
            || (a.startsWith(pair.second) && b.startsWith(pair.first)))
            return true;
    return false;
}

} // namespace

QString DescribeControl(const QWidget *control)
{
    QString name = QString::fromLatin1(control->metaObject()->className());
    // The namespace prefix goes: quelb::toolkit::Frame becomes Frame; a name without colons stays
    // whole.
    name = name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
    const QString shown = text(control);
    if (shown.isEmpty())
        return name;
    // Line breaks become spaces so each description stays on one line.
    return QStringLiteral("%1 \"%2\"").arg(name, QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

QStringList LayoutDefects(QWidget *window, const std::vector<StackedPair> &stacked,
                          const std::vector<LabelScale> &scales)
{
    std::vector<Placed> controls;
    // The window's own rectangle, in its coordinates, starts the visible area.
    collect(window, window, window->rect(), controls);
    QStringList defects;
    for (const Placed &c : controls) {
        const QRect shown = c.rect & c.visibleArea;
        // A control wholly out of sight is neither reported as cut nor checked for fitting text.
        if (!shown.isEmpty() && shown != c.rect)
            defects << QStringLiteral("%1 %2 is cut by the visible area %3")
                           .arg(DescribeControl(c.control), where(c.rect), where(c.visibleArea));
        if (!shown.isEmpty())
            textDefects(c.control, defects);
    }
    // Each pair is compared once, and only when both controls show text or take clicks.
    for (size_t i = 0; i < controls.size(); ++i) {
        const Placed &a = controls[i];
        if (!takesClicksOrShowsText(a.control))
            continue;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Placed &b = controls[j];
            // A control and its own descendants are expected to overlap.
            if (!takesClicksOrShowsText(b.control) || isAncestor(a.control, b.control)
                || isAncestor(b.control, a.control))
                continue;
            // Neighbours placed in twips may share a border line.
            const QRect overlap = footprint(a) & footprint(b);
            // Overlaps one pixel wide or tall are allowed.
            if (overlap.width() <= 1 || overlap.height() <= 1)
                continue;
            const QString first = DescribeControl(a.control), second = DescribeControl(b.control);
            // The descriptions are matched as prefixes against the stacked pairs.
            if (!stackedOnPurpose(first, second, stacked))
                defects << QStringLiteral("%1 %2 overlaps %3 %4")
                               .arg(first, where(a.rect), second, where(b.rect));
        }
    }
    for (const LabelScale &scale : scales)
        scaleDefects(controls, scale, defects);
    return defects;
}

QStringList SizeDefects(QWidget *window, int turns)
{
    const QSize before = window->size();
    // The size is compared after each turn and the first change is reported with its turn number;
    // zero or negative turns report nothing.
    for (int turn = 1; turn <= turns; ++turn) {
        QCoreApplication::processEvents();
        if (window->size() != before)
            return {QStringLiteral("the window's size changed from %1x%2 to %3x%4 after %5 turns of the event loop")
                        .arg(before.width()).arg(before.height())
                        .arg(window->width()).arg(window->height()).arg(turn)};
    }
    return {};
}

} // namespace quelb::toolkit
