/*
 * Provides a headless signal-generator window for tests. SetUp makes the module from the fixture's
 * services and the form on that module, and TearDown destroys the form before the module it refers
 * to. Form::Load is not called, so each test chooses when start-up runs. The helpers read and
 * write the Startup group of the "quelb"/"quelbwjsg" settings, list a combo box's entries, pick a
 * rate or size as a user would, and set a view of four columns a sample.
 */
#pragma once
// The signal generator's window with its module, headless, in a temporary
// current directory.
#include "sgform.h"
#include "sgmodule.h"
#include "windowtest.h"

#include <QComboBox>
#include <QSettings>
#include <memory>

class SignalGenerator : public quelb::toolkit::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        module = std::make_unique<quelb::siggen::SGModule>(services);
        form = std::make_unique<quelb::siggen::SGForm>(*module);
    }

    void TearDown() override
    {
        form.reset();
        module.reset();
        WindowTest::TearDown();
    }

    QString stored(const QString &key) const
    {
        return QSettings("quelb", "quelbwjsg").value("Startup/" + key).toString();
    }

    void store(const QString &key, const QString &value) { QSettings("quelb", "quelbwjsg").setValue("Startup/" + key, value); }

    QStringList entries(const QComboBox *list) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->itemText(i);
        return out;
    }

    void chooseRate(const QString &text)
    {
        const int index = form->RateList->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        form->RateList->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the
        // window's handler as a user's choice would. An unknown rate fails the test first.
        form->RateList->activated(index);
    }

    void chooseSize(int index)
    {
        form->SizeList->setCurrentIndex(index);
        form->SizeList->activated(index);
    }

    // Four columns a sample from `start` on, the selection on signal 3.
    void showFourColumnsASample(int32_t start)
    {
        // Sets the view fields but does not redraw, so the caller refreshes before drawing or
        // clicking.
        module->ScaleP = 0;
        module->SubScale = 4;
        module->ScreenStart = start;
        module->SelectedChannel = 3;
    }

    QColor wavePixel(int signal, int x, int y) const { return form->Display.Wave[signal]->image().pixelColor(x, y); }
    int traceWidth() const { return module->Display().TraceWidth(); }

    std::unique_ptr<quelb::siggen::SGModule> module;
    std::unique_ptr<quelb::siggen::SGForm> form;
};
