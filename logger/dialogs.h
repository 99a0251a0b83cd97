/*
 * Declares three QDialog subclasses for the main form: StartLogDialog with eight label and BitName
 * edit pairs and a sample-interval box driven by an UpDown, SearchForm with a Zero, One and
 * DontCare radio button for each of eight rows plus a start choice, and PrintDialog with start and
 * stop boxes. Each exposes its widgets as public pointers and keeps its handlers private.
 */
#pragma once
// The data logger's dialogs: Start Logging Session, Search For Pattern and
// Print Log Data.
#include "updown.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <array>

namespace quelb::logger {

class MainForm;

class StartLogDialog : public QDialog {
    Q_OBJECT
public:
    explicit StartLogDialog(MainForm &form);

    std::array<QLabel *, 8> Label1;
    std::array<QLineEdit *, 8> BitName;
    QLabel *Label2;
    QLineEdit *SampleIntervalBox;
    toolkit::UpDown *UpDown1;
    QPushButton *OKButton, *CancelButton;

private:
    void ShowInterval(int ticks);
    void IntervalChanged();
    void Accept();

    // A reference, not a copy: the MainForm given to the constructor must outlive the dialog.
    MainForm &form_;
};

class SearchForm : public QDialog {
    Q_OBJECT
public:
    explicit SearchForm(MainForm &form);

    std::array<QLabel *, 8> Label1;
    std::array<QRadioButton *, 8> Zero, One, DontCare;
    QRadioButton *FromStart, *FromHere;
    QPushButton *OKButton, *CancelButton;

    // The pattern and mask of the rows.
    uint8_t Pattern() const;
    uint8_t Mask() const;

private:
    void Search();

    MainForm &form_;
};

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrintDialog(MainForm &form);

    QLabel *Label1, *Label2;
    QLineEdit *StartValue, *StopValue;
    toolkit::UpDown *UpDown1, *UpDown2;
    QPushButton *OKButton, *CancelButton;

private:
    MainForm &form_;
};

} // namespace quelb::logger
